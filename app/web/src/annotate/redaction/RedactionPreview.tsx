// The preview of a pixelating or erasing redaction, clipped to its pixel-snapped rectangle or to the
// ellipse inscribed in it. It is worked out after the drawing settles; meanwhile the last preview stays,
// stretched to the current region. A tile that cannot be had is asked for again only after a pause.

import { useEffect, useId, useMemo, useState } from 'react';
import type { Rect, RedactionAnnotation } from '../geometry/types';
import { cachedPreview, computePreview, keyFor, type PreviewImage, type PreviewSource } from './preview';

export type { PreviewSource } from './preview';

function dataUrl(image: PreviewImage): string | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = image.raster.width;
  canvas.height = image.raster.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.putImageData(new ImageData(new Uint8ClampedArray(image.raster.data), image.raster.width, image.raster.height), 0, 0);
  return canvas.toDataURL();
}

interface Shown {
  href: string;
  place: Rect;
  blocky: boolean;
  // The region the preview was made for, to stretch it to a region that has changed since.
  region: Rect;
}

export function RedactionPreview({ redaction, region, source }: { redaction: RedactionAnnotation; region: Rect; source: PreviewSource }) {
  const clipId = `${useId().replace(/[^a-zA-Z0-9_-]/g, '')}-clip`;
  const mode = redaction.method === 'erase' ? 'erase' : 'pixelate';
  const elliptical = redaction.shape === 'ellipse';
  const key = keyFor(source, mode, elliptical, region);
  const [shown, setShown] = useState<Shown | null>(null);
  const [attempt, setAttempt] = useState(0);
  const regionKey = JSON.stringify(region);

  useEffect(() => {
    if (region.width < 1 || region.height < 1) return;
    let live = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const show = (image: PreviewImage) => {
      const href = dataUrl(image);
      if (live && href) setShown({ href, place: image.place, blocky: image.blocky, region });
    };
    const known = cachedPreview(key);
    if (known) {
      show(known);
      return () => void (live = false);
    }
    // Coalesces the changes of one drag into one computation once the drawing has settled.
    const task = setTimeout(() => {
      computePreview(source, mode, elliptical, region).then((result) => {
        if (!live) return;
        if ('image' in result) show(result.image);
        else retry = setTimeout(() => setAttempt((n) => n + 1), Math.max(0, result.retryAt - Date.now()));
      }, () => undefined);
    }, 0);
    return () => {
      live = false;
      clearTimeout(task);
      clearTimeout(retry);
    };
    // The key and the region's numbers say everything the preview depends on; the objects are new each render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, attempt, regionKey]);

  const placed = useMemo(() => {
    if (!shown) return null;
    // Stretched from the region it was made for onto the current one.
    const sx = shown.region.width ? region.width / shown.region.width : 1;
    const sy = shown.region.height ? region.height / shown.region.height : 1;
    return {
      x: region.x + (shown.place.x - shown.region.x) * sx, y: region.y + (shown.place.y - shown.region.y) * sy,
      width: shown.place.width * sx, height: shown.place.height * sy,
    };
  }, [shown, region]);

  if (!shown || !placed || region.width < 1 || region.height < 1) return null;
  return (
    <g data-preview={mode}>
      <clipPath id={clipId}>
        {elliptical
          ? <ellipse cx={redaction.bounds.x + redaction.bounds.width / 2} cy={redaction.bounds.y + redaction.bounds.height / 2}
              rx={Math.abs(redaction.bounds.width) / 2} ry={Math.abs(redaction.bounds.height) / 2} />
          : <rect {...region} />}
      </clipPath>
      <image href={shown.href} {...placed} preserveAspectRatio="none" clipPath={`url(#${clipId})`}
        style={shown.blocky ? { imageRendering: 'pixelated' } : undefined} />
    </g>
  );
}
