// The crop bar: the aspect ratios (advanced mode), the draft's size, the quarter turns and flips, the
// corrections with their dial, and Restore, Cancel and Apply. Every control calls the crop tool.

import { FlipHorizontal2, FlipVertical2, RotateCcw } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import type { EditOp } from '../edit/operations';
import { t } from '../i18n';
import type { CorrectionId } from './corrections';
import type { CropTool } from './cropTool';
import { Dial } from './Dial';
import { portraitApplies, RATIO_CHOICES } from './ratio';
import './crop.css';
import { tKey } from '../i18n/tKey';

const CORRECTIONS: readonly { id: CorrectionId; label: string; title: string }[] = [
  { id: 'tilt', label: tKey('Straighten'), title: tKey('Fixes a tilted horizon or a leaning picture') },
  { id: 'vertical', label: tKey('Vertical perspective'), title: tKey('Makes buildings, walls or doors stand straight instead of leaning back or forward') },
  { id: 'horizontal', label: tKey('Horizontal perspective'), title: tKey('Makes something photographed from an angle look square-on') },
];

const TURNS: readonly { label: string; op: EditOp; icon: ReactNode }[] = [
  { label: tKey('Rotate image left'), op: { op: 'rotate', quarterTurns: 3 }, icon: <RotateCcw aria-hidden="true" /> },
  { label: tKey('Flip horizontal'), op: { op: 'flip', axis: 'horizontal' }, icon: <FlipHorizontal2 aria-hidden="true" /> },
  { label: tKey('Flip vertical'), op: { op: 'flip', axis: 'vertical' }, icon: <FlipVertical2 aria-hidden="true" /> },
];

export function CropBar({ tool, advanced, hasCrop }: { tool: CropTool; advanced: boolean; hasCrop: boolean }) {
  const draft = tool.draft;
  if (!draft) return null;
  const { corrections, ratio } = tool;
  const anySet = CORRECTIONS.some((c) => corrections[c.id] !== 0);
  const chosen = CORRECTIONS.find((c) => c.id === tool.dialFor)!;
  return (
    <div className="lv-crop-bar" role="group" aria-label={t('Crop options')}>
      {advanced && (
        <div className="lv-crop-row">
          <div role="radiogroup" aria-label={t('Aspect ratio')}>
            {RATIO_CHOICES.map((choice) => (
              <button key={choice.id} type="button" role="radio" className="lv-chip" aria-checked={ratio.id === choice.id}
                onClick={() => tool.setRatio({ ...ratio, id: choice.id })}>{t(choice.label)}</button>
            ))}
          </div>
          <button type="button" role="switch" className="lv-chip" aria-checked={ratio.portrait} disabled={!portraitApplies(ratio.id)}
            onClick={() => tool.setRatio({ ...ratio, portrait: !ratio.portrait })}>{t('Portrait')}</button>
        </div>
      )}
      <div className="lv-crop-row">
        <SizeField label={tKey('Crop width')} value={Math.round(draft.width)} onValue={(w) => tool.setSize(w, Math.round(draft.height))} onEnter={() => tool.apply()} />
        <span aria-hidden="true">×</span>
        <SizeField label={tKey('Crop height')} value={Math.round(draft.height)} onValue={(h) => tool.setSize(Math.round(draft.width), h)} onEnter={() => tool.apply()} />
        {hasCrop && (
          <button type="button" className="lv-action" onClick={() => tool.restoreOriginal()}>{t('Restore original')}</button>
        )}
        <button type="button" className="lv-action" onClick={() => tool.cancel()}>{t('✕ Cancel')}</button>
        <button type="button" className="lv-action lv-primary" title={t('Apply the crop')} disabled={tool.applying}
          onClick={() => tool.apply()}>{t('✓ Apply')}</button>
      </div>
      <div className="lv-crop-row">
        <div role="group" aria-label={t('Rotation')}>
          {TURNS.map((turn) => (
            <button key={turn.label} type="button" className="lv-icon-button" aria-label={t(turn.label)} title={t(turn.label)}
              disabled={tool.applying} onClick={() => tool.runImageEdit(turn.op)}>{turn.icon}</button>
          ))}
        </div>
        <div role="group" aria-label={t('Corrections')}>
          {CORRECTIONS.map((c) => (
            <button key={c.id} type="button" className="lv-chip" aria-pressed={tool.dialFor === c.id} title={t(c.title)}
              data-set={corrections[c.id] !== 0 || undefined} onClick={() => tool.chooseDial(c.id)}>{t(c.label)}</button>
          ))}
          <Dial label={chosen.label} value={corrections[chosen.id]} onChange={(v) => tool.setCorrection(chosen.id, v)} />
          <button type="button" className="lv-action" disabled={!anySet} onClick={() => tool.resetCorrections()}>{t('Reset')}</button>
        </div>
      </div>
    </div>
  );
}

// A number of pixels, kept as typed while the field has the focus (the tool takes it once it is at least 1).
function SizeField({ label, value, onValue, onEnter }: { label: string; value: number; onValue: (v: number) => void; onEnter: () => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input type="number" min={1} step={1} className="lv-crop-size" aria-label={t(label)} value={typed ?? String(value)}
      onChange={(e) => {
        setTyped(e.target.value);
        onValue(Number(e.target.value));
      }}
      onBlur={() => setTyped(null)}
      onKeyDown={(e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        setTyped(null);
        onEnter();
      }} />
  );
}
