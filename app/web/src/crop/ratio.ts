// The crop's aspect ratios: the choices the bar offers and the width / height each stands for.

import type { Size } from '../annotate/geometry/editMap';
import { tKey } from '../i18n/tKey';

export type RatioId = 'free' | 'original' | '1:1' | '4:3' | '3:2' | '16:9';

export interface CropRatio {
  id: RatioId;
  portrait: boolean;
}

export const FREE: CropRatio = { id: 'free', portrait: false };

export const RATIO_CHOICES: readonly { id: RatioId; label: string }[] = [
  { id: 'free', label: tKey('Free') },
  { id: 'original', label: tKey('Original') },
  { id: '1:1', label: tKey('Square') },
  { id: '4:3', label: tKey('4:3') },
  { id: '3:2', label: tKey('3:2') },
  { id: '16:9', label: tKey('16:9') },
];

// Turning a free or square crop on its side changes nothing.
export const portraitApplies = (id: RatioId) => id !== 'free' && id !== '1:1';

// Width / height, or null for none: free, or a picture whose sides give no usable ratio.
export function ratioValue(ratio: CropRatio, picture: Size): number | null {
  let value: number;
  if (ratio.id === 'free') return null;
  if (ratio.id === '1:1') value = 1;
  else if (ratio.id === 'original') value = picture.width / picture.height;
  else {
    const [a, b] = ratio.id.split(':').map(Number);
    value = a / b;
  }
  if (ratio.portrait) value = 1 / value;
  return Number.isFinite(value) && value > 0 ? value : null;
}
