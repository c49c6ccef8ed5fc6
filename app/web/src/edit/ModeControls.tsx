// The controls of each edit mode's bar. They only set the mode's values; the bar applies them.

import { t } from '../i18n';
import type { EditTools } from './editTools';
import { BarButton } from './BarButton';
import { clampMargin, EXTEND_PRESETS, presetMargins, usedAngle, withoutSelectedEye, type Margins, type Mode } from './modes';
import { NO_ADJUSTMENT, type Adjustment } from './operations';
import type { Size } from './resultSize';
import { tKey } from '../i18n/tKey';

type Of<K extends Mode['kind']> = Extract<Mode, { kind: K }>;

export function ModeControls({ tools, mode, picture }: { tools: EditTools; mode: Mode; picture: Size }) {
  switch (mode.kind) {
    case 'extend': return <ExtendControls mode={mode} picture={picture} set={(m) => tools.setMode(m)} />;
    case 'straighten': return <StraightenControls mode={mode} detect={() => void tools.detect(false)} />;
    case 'redEye': return <RedEyeControls mode={mode} set={(m) => tools.setMode(m)} />;
    case 'rotateAngle': return <RotateControls mode={mode} set={(m) => tools.setMode(m)} />;
    case 'adjust': return <AdjustControls mode={mode} set={(m) => tools.setMode(m)} />;
  }
}

const SIDES: readonly { key: keyof Margins; label: string; along: keyof Size }[] = [
  { key: 'left', label: tKey('Left'), along: 'width' },
  { key: 'top', label: tKey('Top'), along: 'height' },
  { key: 'right', label: tKey('Right'), along: 'width' },
  { key: 'bottom', label: tKey('Bottom'), along: 'height' },
];

function ExtendControls({ mode, picture, set }: { mode: Of<'extend'>; picture: Size; set: (m: Mode) => void }) {
  return (
    <>
      <span role="group" aria-label={t('Extend canvas')}>
        {EXTEND_PRESETS.map((preset) => (
          <BarButton key={preset} onClick={() => set({ ...mode, margins: presetMargins(preset, picture) })}>{t(preset)}</BarButton>
        ))}
      </span>
      {SIDES.map(({ key, label, along }) => (
        <label key={key}>
          {t(label)}
          <input type="number" min={0} max={2 * picture[along]} step={1} value={mode.margins[key]} size={5}
            aria-label={t('{side} margin in pixels', { side: t(label) })}
            onChange={(e) => set({ ...mode, margins: { ...mode.margins, [key]: clampMargin(Number(e.target.value), picture[along]) } })} />
        </label>
      ))}
    </>
  );
}

function StraightenControls({ mode, detect }: { mode: Of<'straighten'>; detect: () => void }) {
  return <BarButton disabled={mode.detecting} onClick={detect}>{mode.detecting ? t('Detecting…') : t('Auto-detect')}</BarButton>;
}

function RedEyeControls({ mode, set }: { mode: Of<'redEye'>; set: (m: Mode) => void }) {
  return (
    <BarButton disabled={mode.selected === null} title={`${t('Remove selected')} (⌫)`} onClick={() => set(withoutSelectedEye(mode))}>
      {t('Remove selected')}
    </BarButton>
  );
}

function RotateControls({ mode, set }: { mode: Of<'rotateAngle'>; set: (m: Mode) => void }) {
  const angle = usedAngle(mode.entry);
  return (
    <>
      <label>
        <input type="range" min={-45} max={45} step={0.1} value={angle} aria-label={t('Angle in degrees')}
          onChange={(e) => set({ ...mode, entry: Number(e.target.value) })} onDoubleClick={() => set({ ...mode, entry: 0 })} />
      </label>
      <label>
        <input type="number" step={0.1} value={Number.isFinite(mode.entry) ? mode.entry : 0} size={6} aria-label={t('Angle (numeric)')}
          onChange={(e) => set({ ...mode, entry: Number(e.target.value) })} />°
      </label>
      <span role="group" aria-label={t('Fill')}>
        <BarButton pressed={mode.fill === 'crop'} title={t('Crop to the image content')} onClick={() => set({ ...mode, fill: 'crop' })}>{t('Crop')}</BarButton>
        <BarButton pressed={mode.fill === 'expand'} title={t('Grow the canvas; corners are transparent')} onClick={() => set({ ...mode, fill: 'expand' })}>
          {t('Expand')}
        </BarButton>
      </span>
      <BarButton disabled={mode.entry === 0} onClick={() => set({ ...mode, entry: 0 })}>{t('Reset')}</BarButton>
    </>
  );
}

const SLIDERS: readonly { key: keyof Adjustment; label: string }[] = [
  { key: 'exposure', label: tKey('Exposure') },
  { key: 'temperature', label: tKey('Temperature') },
  { key: 'brightness', label: tKey('Brightness') },
  { key: 'contrast', label: tKey('Contrast') },
  { key: 'saturation', label: tKey('Saturation') },
];

function AdjustControls({ mode, set }: { mode: Of<'adjust'>; set: (m: Mode) => void }) {
  const setValue = (key: keyof Adjustment, value: number) => set({ ...mode, values: { ...mode.values, [key]: Math.round(value) } });
  return (
    <>
      {SLIDERS.map(({ key, label }) => (
        <label key={key} title={t('Double-click to reset')}>
          {t(label)}
          <input type="range" min={-100} max={100} step={1} value={mode.values[key]} aria-label={t(label)}
            onChange={(e) => setValue(key, Number(e.target.value))} onDoubleClick={() => setValue(key, 0)} />
          <output>{mode.values[key]}</output>
        </label>
      ))}
      <BarButton onClick={() => set({ ...mode, values: NO_ADJUSTMENT })}>{t('Reset all')}</BarButton>
    </>
  );
}
