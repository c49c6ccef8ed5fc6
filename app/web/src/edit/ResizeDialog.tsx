// The "Resize image" dialog: the new size in pixels or percent, the aspect lock, presets, the size in
// megapixels beside the present one, and the first reason the size cannot be sent.

import { useState } from 'react';
import { t } from '../i18n';
import { Modal } from '../main/Modal';
import { checkResize, megapixels, presetSize, resizeForm, typePercent, typePixels, type Side } from './resizeForm';
import type { Size } from './resultSize';
import './edit.css';
import { tKey } from '../i18n/tKey';

const PRESETS = [25, 50, 200] as const;

export function ResizeDialog({ picture, maxPixels, onResize, onCancel }: {
  picture: Size;
  maxPixels: number | null;
  onResize: (size: Size) => void;
  onCancel: () => void;
}) {
  const [form, setForm] = useState(() => resizeForm(picture));
  const checked = checkResize(form, picture, maxPixels);
  const error = 'error' in checked ? checked.error : null;
  const width = Number(form.width);
  const height = Number(form.height);
  const field = (side: Side, percent: boolean) => {
    const value = percent ? form[side === 'width' ? 'widthPercent' : 'heightPercent'] : form[side];
    const label = percent ? (side === 'width' ? tKey('Width in percent') : tKey('Height in percent')) : (side === 'width' ? tKey('Width in pixels') : tKey('Height in pixels'));
    return (
      <input type="text" inputMode="decimal" value={value} aria-label={t(label)} size={7}
        onChange={(e) => setForm((percent ? typePercent : typePixels)(form, side, e.target.value, picture))} />
    );
  };
  const submit = () => {
    if ('size' in checked) onResize(checked.size);
  };
  return (
    <Modal title={t('Resize image')} onClose={onCancel} className="lv-resize">
      <form className="lv-resize-form" onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}>
        <div className="lv-resize-grid">
          {field('width', false)}<span>px</span>{field('width', true)}<span>%</span>
          {field('height', false)}<span>px</span>{field('height', true)}<span>%</span>
        </div>
        <button type="button" aria-pressed={form.locked} title={t('Keep the aspect ratio')} onClick={() => setForm({ ...form, locked: !form.locked })}>
          {form.locked ? t('Aspect locked') : t('Aspect unlocked')}
        </button>
        <div role="group" aria-label={t('Presets')}>
          {PRESETS.map((p) => <button key={p} type="button" onClick={() => setForm(presetSize(form, p, picture))}>{`${p}%`}</button>)}
        </div>
        <p className="lv-resize-size">
          {Number.isFinite(width * height) ? megapixels(width, height) : '–'}{' '}
          {t('(original {w} × {h}, {mp} MP)', { w: picture.width, h: picture.height, mp: ((picture.width * picture.height) / 1_000_000).toFixed(2) })}
        </p>
        {error !== null && <p className="lv-resize-error" role="alert">{error}</p>}
        <div className="lv-sheet-buttons">
          <button type="button" onClick={onCancel}>{t('Cancel')}</button>
          <button type="submit" className="lv-primary" disabled={!('size' in checked)}>{t('Resize')}</button>
        </div>
      </form>
    </Modal>
  );
}
