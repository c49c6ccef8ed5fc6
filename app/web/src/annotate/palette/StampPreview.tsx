// While the stamp tool is armed, a preview of its item follows the pointer over the picture. A finger
// has no hover: touch shows none.

import { useEffect, useState, type RefObject } from 'react';
import { t } from '../../i18n';
import { STAMPS } from '../editor/style';
import { StampPicture } from '../layer/StampFace';
import { emojiById } from './emojiCatalogue';
import type { StampItem } from './toolHost';
import './palette.css';

export function StampPreview({ item, stage, size }: {
  item: StampItem;
  stage: RefObject<HTMLElement | null>;
  // The item's on-screen size at the current style and zoom.
  size: number;
}) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  useEffect(() => {
    const element = stage.current;
    if (!element) return;
    const move = (e: PointerEvent) => setAt(e.pointerType === 'touch' ? null : { x: e.clientX, y: e.clientY });
    const leave = () => setAt(null);
    element.addEventListener('pointermove', move);
    element.addEventListener('pointerleave', leave);
    return () => {
      element.removeEventListener('pointermove', move);
      element.removeEventListener('pointerleave', leave);
    };
  }, [stage]);
  if (!at) return null;
  const stamp = item.type === 'stamp' ? STAMPS.find((s) => s.key === item.stamp) : undefined;
  return (
    <div className="lv-sticker-ghost lv-stamp-preview" aria-hidden="true" data-emoji={item.type === 'emoji' || undefined}
      style={{ left: at.x, top: at.y, fontSize: item.type === 'emoji' ? size : undefined, ['--stamp-size' as string]: `${size}px` }}>
      {item.type === 'emoji' ? emojiById(item.glyph)?.char ?? '' : stamp && (
        <>
          <StampPicture className="lv-stamp-disc" symbol={stamp.symbol} colour={stamp.color} />
          <span>{t(stamp.label)}</span>
        </>
      )}
    </div>
  );
}
