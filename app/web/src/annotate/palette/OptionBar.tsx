// The option bar (`ctxbar`): the options of the current tool, armed stamp or selection, as
// `optionControls` lists them. Every control calls the editor.

import { useState, type ReactNode } from 'react';
import { ACTION_ICONS, type ActionId } from '../../icons/toolIcons';
import { t } from '../../i18n';
import { tKey } from '../../i18n/tKey';
import { SizeChooser } from '../../main/SizeChooser';
import { sizeContext } from '../../main/sizeGlyphs';
import { BORDERS, COLOURS, STAMPS, TEXT_BACKGROUNDS, type NamedColour } from '../editor/style';
import type { Annotation, Color } from '../geometry/types';
import { emojiById } from './emojiCatalogue';
import { optionControls, type OptionControl } from './optionBar';
import type { ToolHost } from './toolHost';
import { VARIANTS } from './variants';
import './palette.css';

export interface OptionHost extends ToolHost {
  selection: readonly Annotation[];
  // Annotations other than link notes exist.
  hasAnnotations: boolean;
  annotationsHidden: boolean;
  setAnnotationsHidden: (hidden: boolean) => void;
  clear: () => void;
  deleteSelected: () => void;
  updateSelected: (change: (a: Annotation) => Annotation) => void;
  nextStep: number;
  setNextStep: (n: number) => void;
  setStepNumber: (id: string, n: number) => void;
  textBackground: Color | null;
  setTextBackground: (c: Color | null) => void;
}

const MAX_STEP = 999;
const MAX_LABEL = 40;
const same = (a: Color | null, b: Color | null) => a === b || (!!a && !!b && a.r === b.r && a.g === b.g && a.b === b.b && a.a === b.a);
const css = (c: Color) => `rgba(${c.r}, ${c.g}, ${c.b}, ${c.a / 255})`;

export function OptionBar({ host, full, cropDraft, cropBar }: { host: OptionHost; full: boolean; cropDraft: boolean; cropBar: ReactNode }) {
  const controls = optionControls({ full, tool: host.tool, cropDraft, selection: host.selection, stampArmed: host.stampItem !== null });
  if (!controls) return null;
  return (
    <div className="lv-option-bar" role="toolbar" aria-label={t('Options')}>
      {controls.map((c) => <Control key={c} control={c} host={host} cropBar={cropBar} />)}
    </div>
  );
}

function Swatches({ label, colours, current, pick }: { label: string; colours: readonly NamedColour[]; current: Color; pick: (c: Color) => void }) {
  return (
    <div role="radiogroup" aria-label={label}>
      {colours.map((c) => (
        <button key={c.name} type="button" role="radio" className="lv-swatch" aria-checked={same(c.color, current)} aria-label={t(c.name)}
          title={t(c.name)} style={{ background: c.color.a === 0 ? undefined : css(c.color) }} onClick={() => pick(c.color)} />
      ))}
    </div>
  );
}

function Control({ control, host, cropBar }: { control: OptionControl; host: OptionHost; cropBar: ReactNode }) {
  const one = host.selection.length === 1 ? host.selection[0] : null;
  switch (control) {
    case 'crop':
      return <>{cropBar}</>;
    case 'hideAnnotations': {
      const action = host.annotationsHidden ? 'showAnnotations' : 'hideAnnotations';
      return <Action action={action} label={t(host.annotationsHidden ? 'Show annotations' : 'Hide annotations')} disabled={!host.hasAnnotations}
        onClick={() => host.setAnnotationsHidden(!host.annotationsHidden)} />;
    }
    case 'clearAnnotations':
      return <Action action="clearAnnotations" label={t('Clear annotations')} title={t('Clear annotations (undoable)')} disabled={!host.hasAnnotations}
        onClick={host.clear} />;
    case 'stampItem': {
      const item = host.stampItem;
      const shown = item?.type === 'emoji' ? emojiById(item.glyph)?.char ?? item.glyph : t(STAMPS.find((s) => s.key === item?.stamp)?.label ?? '');
      return <span className="lv-stamp-item">{shown}</span>;
    }
    case 'stampChoices':
      return (
        <div role="group" aria-label={t('Stamps')}>
          {STAMPS.map((s) => (
            <button key={s.key} type="button" className="lv-swatch" aria-label={t(s.label)} title={t(s.label)} style={{ background: css(s.color) }}
              onClick={() => (host.selection.length > 0 ? host.setStyle({ color: s.color }) : host.armStamp({ type: 'stamp', stamp: s.key }))} />
          ))}
        </div>
      );
    case 'nextStep':
      return <Stepper label={t('Next step')} value={host.nextStep} set={host.setNextStep} />;
    case 'stepNumber':
      return one?.kind === 'marker' ? <Stepper label={t('Step number')} value={one.number} set={(n) => host.setStepNumber(one.id, n)} /> : null;
    case 'stampLabel':
      return one?.kind === 'stamp' ? <StampLabel key={one.id} label={one.label ?? ''} host={host} /> : null;
    case 'opacity':
      return one?.kind === 'image' ? <Opacity key={one.id} opacity={one.opacity ?? 1} host={host} /> : null;
    case 'colour':
      return <Swatches label={t('Colour')} colours={COLOURS} current={host.style.color} pick={(color) => host.setStyle({ color })} />;
    case 'border':
      return <Swatches label={t('Border')} colours={BORDERS.slice(0, 3)} current={host.style.outline} pick={(outline) => host.setStyle({ outline })} />;
    case 'shape': {
      // A selection cannot turn into a line: lines are arrows without a head.
      const variants = VARIANTS.shape!.filter((v) => host.selection.length === 0 || v.patch.shape !== 'line');
      return (
        <select aria-label={t('Shape')} value={host.style.shape}
          onChange={(e) => host.setStyle({ shape: e.target.value as typeof host.style.shape })}>
          {variants.map((v) => <option key={v.label} value={v.patch.shape}>{t(v.label)}</option>)}
        </select>
      );
    }
    case 'fill':
      return (
        <div role="radiogroup" aria-label={t('Fill')}>
          {[false, true].map((filled) => (
            <button key={String(filled)} type="button" role="radio" aria-checked={host.style.shapeFill === filled}
              onClick={() => host.setStyle({ shapeFill: filled })}>{t(filled ? 'Filled' : 'Outline')}</button>
          ))}
        </div>
      );
    case 'background':
      return (
        <div role="radiogroup" aria-label={t('Background:')}>
          <span>{t('Background:')}</span>
          {TEXT_BACKGROUNDS.map((b) => (
            <button key={b.name} type="button" role="radio" className="lv-swatch" aria-checked={same(b.color, host.textBackground)}
              aria-label={t(b.name)} title={t(b.name)} style={{ background: b.color ? css(b.color) : undefined }}
              onClick={() => host.setTextBackground(b.color)} />
          ))}
        </div>
      );
    case 'size': {
      const context = sizeContext(host.selection[0] ?? null, { tool: host.tool, shape: host.style.shape, pen: host.style.pen });
      return context ? <SizeChooser context={context} size={host.style.size} onChange={(size) => host.setStyle({ size })} /> : null;
    }
    case 'effect':
      return (
        <Choice label={t('Effect')} options={[['pixelate', tKey('Pixelate')], ['erase', tKey('Remove')]]}
          current={redactionOf(host.selection).method ?? 'pixelate'}
          pick={(method) => host.updateSelected((a) => (a.kind === 'redaction' && a.method !== 'solid' ? { ...a, method: method as 'pixelate' | 'erase' } : a))} />
      );
    case 'redactShape':
      return (
        <Choice label={t('Shape')} options={[['rect', tKey('Rectangle')], ['ellipse', tKey('Round')]]} current={redactionOf(host.selection).shape ?? 'rect'}
          pick={(shape) => host.updateSelected((a) => (a.kind === 'redaction' && a.method !== 'solid' ? { ...a, shape: shape as 'rect' | 'ellipse' } : a))} />
      );
    case 'delete':
      return <Action action="delete" label={t('Delete')} onClick={host.deleteSelected} />;
  }
}

// An icon with its label beside it; the label is hidden, not dropped, when labels are switched off, so
// the button keeps its name.
function Action({ action, label, title = label, disabled, onClick }: {
  action: ActionId;
  label: string;
  title?: string;
  disabled?: boolean;
  onClick: () => void;
}) {
  const Icon = ACTION_ICONS[action];
  return (
    <button type="button" className="lv-action" title={title} disabled={disabled} onClick={onClick}>
      <Icon aria-hidden="true" />
      <span className="lv-label">{label}</span>
    </button>
  );
}

const redactionOf = (selection: readonly Annotation[]) =>
  selection.find((a): a is Extract<Annotation, { kind: 'redaction' }> => a.kind === 'redaction')!;

function Choice({ label, options, current, pick }: { label: string; options: readonly [string, string][]; current: string; pick: (v: string) => void }) {
  return (
    <div role="radiogroup" aria-label={label}>
      <span>{label}</span>
      {options.map(([value, name]) => (
        <button key={value} type="button" role="radio" aria-checked={value === current} onClick={() => pick(value)}>{t(name)}</button>
      ))}
    </div>
  );
}

function Stepper({ label, value, set }: { label: string; value: number; set: (n: number) => void }) {
  const step = (by: number) => {
    const next = Math.min(MAX_STEP, Math.max(1, value + by));
    if (next !== value) set(next);
  };
  return (
    <div role="spinbutton" tabIndex={0} aria-label={label} aria-valuenow={value} aria-valuemin={1} aria-valuemax={MAX_STEP}
      title={t('Steps always follow each other: raising the last one moves them all')}
      onKeyDown={(e) => {
        const by = e.key === 'ArrowUp' ? 1 : e.key === 'ArrowDown' ? -1 : 0;
        if (by === 0) return;
        e.preventDefault();
        step(by);
      }}>
      <span>{label}</span>
      <button type="button" className="lv-icon-button" aria-label={t('One less')} title={t('One less')} disabled={value <= 1} onClick={() => step(-1)}>
        <ACTION_ICONS.stepDown aria-hidden="true" />
      </button>
      <output>{value}</output>
      <button type="button" className="lv-icon-button" aria-label={t('One more')} title={t('One more')} disabled={value >= MAX_STEP} onClick={() => step(1)}>
        <ACTION_ICONS.stepUp aria-hidden="true" />
      </button>
    </div>
  );
}

function StampLabel({ label, host }: { label: string; host: OptionHost }) {
  const [text, setText] = useState(label);
  const commit = () => {
    const trimmed = text.trim();
    if (trimmed === label) return;
    host.updateSelected((a) => (a.kind === 'stamp' ? { ...a, label: trimmed === '' ? null : trimmed } : a));
  };
  return (
    <input aria-label={t('Text')} placeholder={t('No text')} maxLength={MAX_LABEL} value={text} onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          setText(label);
        }
      }} />
  );
}

// Applied when the slider is released: one change, not one per step.
function Opacity({ opacity, host }: { opacity: number; host: OptionHost }) {
  const [percent, setPercent] = useState(Math.round(opacity * 100));
  const apply = () => host.updateSelected((a) => {
    if (a.kind !== 'image') return a;
    const { opacity: _dropped, ...rest } = a;
    return percent >= 100 ? rest : { ...a, opacity: percent / 100 };
  });
  return (
    <label>
      {t('Opacity')}
      <input type="range" min={10} max={100} value={percent} onChange={(e) => setPercent(Number(e.target.value))}
        onPointerUp={apply} onKeyUp={apply} />
    </label>
  );
}
