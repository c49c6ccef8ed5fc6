// The box a long job shows while it runs: its label (a picture edit's latest stage once the core names
// one), a bar (moving without a known fraction) and, unless the job cannot be stopped, a Cancel button
// that Escape presses too.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import { t } from '../i18n';
import type { ProgressRunner } from '../documents/progressRunner';

// Whether a job's box is up. The window's keys and menu commands treat it as a modal sheet: they stand
// aside, so Escape only cancels the job.
export function useProgressShown(runner: ProgressRunner): boolean {
  return useSyncExternalStore((listener) => runner.subscribe(listener), () => runner.shown !== null);
}

export function ProgressBox({ runner }: { runner: ProgressRunner }) {
  const shown = useSyncExternalStore((listener) => runner.subscribe(listener), () => runner.shown);
  const cancel = useRef<HTMLButtonElement>(null);
  const running = shown !== null;

  useEffect(() => {
    if (!running) return;
    cancel.current?.focus();
    // Listened for on the whole window, so Escape cancels wherever the focus went; stopped here so that
    // no view behind the box acts on it too.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      runner.cancel();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [running, runner]);

  if (!shown) return null;
  const percent = shown.fraction === null ? undefined : Math.round(shown.fraction * 100);
  return (
    <div className="lv-backdrop">
      <div className="lv-sheet lv-progress" role="dialog" aria-modal="true" aria-labelledby="lv-progress-label">
        <p id="lv-progress-label">{shown.stage === undefined ? t(shown.label, shown.values) : t(shown.stage)}</p>
        <progress aria-labelledby="lv-progress-label" max={100} value={percent} />
        <div className="lv-sheet-buttons">
          {!shown.fixed && <button ref={cancel} title={t('Cancel (Esc)')} onClick={() => runner.cancel()}>{t('Cancel')}</button>}
        </div>
      </div>
    </div>
  );
}
