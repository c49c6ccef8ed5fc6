// The sized-capture sheet: another application's window and the exact size to capture or record it at.

import { useCallback, useEffect, useState } from 'react';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import { t } from '../i18n';
import { Modal } from '../main/Modal';
import type { CaptureLayer, SizedTarget } from './captureLayer';
import { MAX_SIDE, orientationOf, PRESETS, readSizedChoice, sideOf, turned, type Orientation } from './sizedSize';

interface OfferedWindow {
  id: number;
  title: string;
}

type WindowList = { state: 'loading' } | { state: 'listed'; windows: OfferedWindow[] } | { state: 'failed'; message: string };

const readWindows = (answer: unknown): OfferedWindow[] =>
  (Array.isArray(answer) ? answer : []).flatMap((raw: unknown) => {
    const { id, title } = (raw ?? {}) as Record<string, unknown>;
    return typeof id === 'number' ? [{ id, title: typeof title === 'string' ? title : String(id) }] : [];
  });

export function SizedSheet({ layer, target, calls }: { layer: CaptureLayer; target: SizedTarget; calls: Pick<Backend, 'sizableWindows'> }) {
  const [start] = useState(readSizedChoice);
  const [list, setList] = useState<WindowList>({ state: 'loading' });
  const [chosen, setChosen] = useState<number | null>(null);
  const [widthText, setWidthText] = useState(String(start.width));
  const [heightText, setHeightText] = useState(String(start.height));
  const [restore, setRestore] = useState(start.restore);
  const [picked, setPicked] = useState<Orientation>(orientationOf(start.width, start.height, 'landscape'));

  // The choice survives a refresh while its window is still there.
  const listWindows = useCallback(async () => {
    setList({ state: 'loading' });
    try {
      const windows = readWindows(await calls.sizableWindows());
      setList({ state: 'listed', windows });
      setChosen((before) => (windows.some((w) => w.id === before) ? before : (windows[0]?.id ?? null)));
    } catch (caught) {
      setList({ state: 'failed', message: normaliseError(caught).message });
      setChosen(null);
    }
  }, [calls]);
  useEffect(() => void listWindows(), [listWindows]);

  const width = sideOf(widthText);
  const height = sideOf(heightText);
  const valid = width !== null && height !== null;
  const orientation = valid ? orientationOf(width, height, picked) : picked;
  const turnTo = (next: Orientation) => {
    if (next !== orientation) {
      setWidthText(heightText);
      setHeightText(widthText);
    }
    setPicked(next);
  };
  const submit = () => {
    if (valid && chosen !== null) layer.submitSized(target, { id: chosen, width, height, restore });
  };
  const windows = list.state === 'listed' ? list.windows : [];
  const recording = target === 'record';

  return (
    <Modal title={t(recording ? 'Record sized window' : 'Capture sized window')} className="lv-capture-sheet lv-sized-sheet" onClose={() => layer.close()}>
      <form onSubmit={(e) => { e.preventDefault(); submit(); }}>
        <label className="lv-sized-row">
          <span>{t('Window')}</span>
          <select value={chosen ?? ''} disabled={windows.length === 0} onChange={(e) => setChosen(Number(e.target.value))}>
            {list.state === 'loading' && <option value="">{t('Loading windows…')}</option>}
            {list.state !== 'loading' && windows.length === 0 && <option value="">{t('No other window is open')}</option>}
            {windows.map((w) => <option key={w.id} value={w.id}>{w.title}</option>)}
          </select>
          <button type="button" onClick={() => void listWindows()}>{t('Refresh')}</button>
        </label>
        {list.state === 'failed' && <p className="lv-sized-error" role="alert">{list.message}</p>}
        <div className="lv-sized-row">
          <label>
            <span>{t('Width')}</span>
            <input aria-label={t('Width in pixels')} inputMode="numeric" value={widthText} data-autofocus onChange={(e) => setWidthText(e.target.value)} />
          </label>
          <span aria-hidden="true">×</span>
          <label>
            <span>{t('Height')}</span>
            <input aria-label={t('Height in pixels')} inputMode="numeric" value={heightText} onChange={(e) => setHeightText(e.target.value)} />
          </label>
        </div>
        {!valid && <p className="lv-sized-error" role="alert">{t('Each side must be between 1 and {max} px', { max: MAX_SIDE })}</p>}
        <div className="lv-sized-row" role="group" aria-label={t('Orientation')}>
          {(['landscape', 'portrait'] as const).map((o) => (
            <button key={o} type="button" aria-pressed={orientation === o} onClick={() => turnTo(o)}>
              {t(o === 'landscape' ? 'Landscape' : 'Portrait')}
            </button>
          ))}
        </div>
        <div className="lv-sized-presets">
          {PRESETS.map((preset) => {
            const [w, h] = turned(preset, orientation);
            return (
              <button key={preset.join('x')} type="button" aria-pressed={w === width && h === height}
                onClick={() => { setWidthText(String(w)); setHeightText(String(h)); }}>
                {`${w} × ${h}`}
              </button>
            );
          })}
        </div>
        <label className="lv-sized-check">
          <input type="checkbox" checked={restore} onChange={(e) => setRestore(e.target.checked)} />
          {t('Give the window its size back after')}
        </label>
        <div className="lv-sheet-buttons">
          <button type="button" onClick={() => layer.close()}>{t('Cancel')}</button>
          <button type="submit" className="lv-primary" disabled={!valid || chosen === null}>{t(recording ? 'Record' : 'Capture')}</button>
        </div>
      </form>
    </Modal>
  );
}
