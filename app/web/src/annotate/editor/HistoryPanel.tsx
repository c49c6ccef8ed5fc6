// The action history: every state of the document, newest first, named by what changed; a click goes
// back or forward to it, and any state can be opened as a fork in a new window.

import { useMemo } from 'react';
import { t } from '../../i18n';
import type { Annotator } from './annotator';
import { timeline } from './history';
import { timelineLabels } from './labels';
import './history.css';

export function HistoryPanel({ annotator, hasPicture }: { annotator: Annotator; hasPicture: boolean }) {
  const history = annotator.snapshot();
  const { states, cursor } = useMemo(() => timeline(history), [history]);
  const labels = useMemo(() => timelineLabels(states), [states]);
  if (!hasPicture) return <p className="lv-history-empty">{t('Open an image to see its history.')}</p>;
  const rows = states.map((_, k) => k).reverse();
  return (
    <ol className="lv-history" aria-label={t('Action history')}>
      {rows.map((k) => (
        <li key={k} className={k > cursor ? 'lv-history-undone' : undefined} aria-current={k === cursor ? 'step' : undefined}>
          <button className="lv-history-step" onClick={() => annotator.goToStep(k)}>{labels[k]}</button>
          <button className="lv-history-fork" aria-label={t('Fork: open this step in a new window')}
            title={t('Fork: open this step in a new window')} onClick={() => annotator.forkStep(k)}>⑂</button>
        </li>
      ))}
    </ol>
  );
}
