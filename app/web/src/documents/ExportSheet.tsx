// The "Save As / Export" sheet: the format cards with their options and notes, the places to send the
// result, and the footer with the output size. It answers the chosen options, or null when cancelled.

import { useEffect, useEffectEvent, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { localiser, t, useLanguage } from '../i18n';
import { trapKey } from '../main/ConfirmDialog';
import { EstimateQueue, type Estimate } from './estimateQueue';
import type { SendTarget, SheetAnswer, SheetRequest } from './exportSheet';
import {
  answerOf, cardGroups, choose, controlsOf, dimensionsText, estimateJobs, initialState, moveChoice, notesOf, sendSection,
  sizeOf, sizeText, tileDisabled, type Choice, type SendSection, type SheetState,
} from './exportSheetModel';
import './exportSheet.css';

const STEP_KEYS: Readonly<Record<string, 1 | -1>> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

function useEstimates(request: SheetRequest, state: SheetState) {
  const [queue] = useState(() => new EstimateQueue());
  useSyncExternalStore(queue.subscribe, () => queue.version);
  useEffect(() => () => queue.stop(), [queue]);
  useEffect(() => queue.need(estimateJobs(request, state)), [queue, request, state]);
  return (choice: Choice) => sizeOf(request, state, choice, (key) => queue.estimate(key));
}

function useTargets(request: SheetRequest): SendTarget[] {
  const [targets, setTargets] = useState<SendTarget[]>([]);
  useEffect(() => {
    let live = true;
    request.targets.then((list) => live && setTargets(list), () => undefined);
    return () => {
      live = false;
    };
  }, [request]);
  return targets;
}

function CopyGlyph() {
  return (
    <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.8">
      <rect x="8" y="8" width="12" height="12" rx="2" />
      <path d="M16 8V5a1 1 0 0 0-1-1H5a1 1 0 0 0-1 1v10a1 1 0 0 0 1 1h3" />
    </svg>
  );
}

function TileMark({ target }: { target: SendTarget }) {
  if (target.icon) return <img className="lv-send-mark" src={target.icon} alt="" />;
  if (target.group === 'copy') return <span className="lv-send-mark lv-send-copy"><CopyGlyph /></span>;
  return <span className="lv-send-mark" style={{ background: target.tint }} aria-hidden="true">{target.monogram}</span>;
}

type Update = (next: SheetState) => void;

function FormatCards({ request, state, update, sizeFor, locale }: {
  request: SheetRequest; state: SheetState; update: Update; sizeFor: (choice: Choice) => Estimate; locale: string;
}) {
  const group = useRef<HTMLDivElement>(null);
  const step = (event: KeyboardEvent) => {
    const by = STEP_KEYS[event.key];
    if (by === undefined) return;
    event.preventDefault();
    const next = moveChoice(request, state, by);
    update(next);
    group.current?.querySelector<HTMLElement>(`[role="radio"][data-id="${next.choice}"]`)?.focus();
  };
  return (
    <div ref={group} role="radiogroup" aria-label={t('Format')} onKeyDown={step}>
      {state.layout === 'simple' && <div className="lv-export-field">{t('Format')}</div>}
      {cardGroups(request, state).map((cards) => (
        <div key={cards.label ?? ''} role="group" aria-label={cards.label ?? undefined}>
          {cards.label && <div className="lv-export-group-label">{cards.label}</div>}
          <div className="lv-export-cards">
            {cards.cards.map((card) => {
              const checked = card.id === state.choice;
              return (
                <div key={card.id} data-id={card.id} role="radio" aria-checked={checked} tabIndex={checked ? 0 : -1}
                  className="lv-export-card" onClick={() => update(choose(state, card.id))}>
                  <span className="lv-export-card-name">{card.name}</span>
                  <span className="lv-export-card-size">{sizeText(sizeFor(card.id), locale)}</span>
                  <span className="lv-export-card-caption">{card.caption}</span>
                </div>
              );
            })}
          </div>
        </div>
      ))}
      {state.layout === 'simple' && (
        <button className="lv-link" onClick={() => update({ ...state, layout: 'full' })}>{t('More formats…')}</button>
      )}
    </div>
  );
}

function OptionsAndNotes({ request, state, update }: { request: SheetRequest; state: SheetState; update: Update }) {
  const controls = controlsOf(state);
  return (
    <div className="lv-export-options">
      {controls.lossless && (
        <label><input type="checkbox" checked={state.lossless}
          onChange={(e) => update({ ...state, lossless: e.target.checked })} /> {t('Lossless WebP')}</label>
      )}
      {controls.compress && (
        <label><input type="checkbox" checked={state.compress}
          onChange={(e) => update({ ...state, compress: e.target.checked })} /> {t('Compress (much smaller file)')}</label>
      )}
      {controls.quality && (
        <div className="lv-export-quality">
          <label htmlFor="lv-export-quality">{t('Quality')}</label>
          <input id="lv-export-quality" type="range" min={1} max={100} step={1} value={state.quality}
            aria-valuetext={t('{q} percent', { q: state.quality })}
            onChange={(e) => update({ ...state, quality: Number(e.target.value) })} />
          <output htmlFor="lv-export-quality">{state.quality}</output>
        </div>
      )}
      {notesOf(request, state).map((note) => (
        <p key={note.text} className={note.warning ? 'lv-export-note lv-export-warning' : 'lv-export-note'}
          role={note.warning ? 'alert' : undefined}>{note.text}</p>
      ))}
    </div>
  );
}

function SendTiles({ section, state, send }: { section: SendSection; state: SheetState; send: (target: SendTarget) => void }) {
  return (
    <section aria-label={section.label}>
      <div className="lv-export-field">{section.label}</div>
      {section.groups.map((group) => (
        <div key={group.label ?? ''} role="group" aria-label={group.label ?? undefined}>
          {group.label && <div className="lv-export-group-label">{group.label}</div>}
          <div className="lv-send-tiles">
            {group.targets.map((target) => {
              const reason = tileDisabled(target, state);
              return (
                <button key={target.id} className="lv-send-tile" data-id={target.id} disabled={reason !== null}
                  title={reason ?? target.hint ?? target.label} onClick={() => send(target)}>
                  <TileMark target={target} />
                  <span>{target.label}</span>
                </button>
              );
            })}
          </div>
        </div>
      ))}
    </section>
  );
}

export function ExportSheet({ request, answer }: { request: SheetRequest; answer: (chosen: SheetAnswer | null) => void }) {
  useLanguage();
  const [state, setState] = useState(() => initialState(request));
  const sheet = useRef<HTMLDivElement>(null);
  const save = useRef<HTMLButtonElement>(null);
  const sizeFor = useEstimates(request, state);
  const section = sendSection(useTargets(request), state.layout);
  const locale = localiser.activeLanguage();
  const footSize = state.layout === 'full' ? sizeText(sizeFor(state.choice), locale) : '';
  const cancel = () => answer(null);

  // Placed once when the sheet opens; later changes of choice leave focus where the user put it.
  const placeFocus = useEffectEvent(() => {
    if (state.layout === 'simple') save.current?.focus();
    else sheet.current?.querySelector<HTMLElement>('[role="radio"][aria-checked="true"]')?.focus();
  });
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    placeFocus();
    return () => before?.focus?.();
  }, []);

  return (
    <div className="lv-backdrop lv-export-backdrop" onPointerDown={(e) => e.target === e.currentTarget && cancel()}>
      <div ref={sheet} className={`lv-sheet lv-export-sheet lv-export-${state.layout}`} role="dialog" aria-modal="true"
        aria-labelledby="lv-export-title" onKeyDown={(e) => trapKey(e, sheet.current!, cancel)}>
        <header className="lv-export-head">
          <h2 id="lv-export-title">{t('Save As / Export')}</h2>
          <button className="lv-export-close" aria-label={t('Close')} title={t('Close')} onClick={cancel}>×</button>
        </header>
        <div className="lv-export-body">
          <FormatCards request={request} state={state} update={setState} sizeFor={sizeFor} locale={locale} />
          <OptionsAndNotes request={request} state={state} update={setState} />
          {section && <SendTiles section={section} state={state} send={(target) => answer(answerOf(state, target))} />}
        </div>
        <footer className="lv-export-foot">
          <span className="lv-export-facts">
            {dimensionsText(request)}
            {footSize && ` · ${footSize}`}
          </span>
          <div className="lv-sheet-buttons">
            <button onClick={cancel}>{t('Cancel')}</button>
            <button ref={save} className="lv-primary" onClick={() => answer(answerOf(state))}>{t('Save…')}</button>
          </div>
        </footer>
      </div>
    </div>
  );
}
