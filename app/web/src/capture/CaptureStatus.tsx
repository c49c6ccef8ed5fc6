// The pill over the stage while a capture or recording runs, with the way to end it.

import type { Backend } from '../backend/client';
import { t } from '../i18n';
import type { CaptureMode } from '../commands/registry';
import { RecordPill } from '../record/RecordPill';
import type { CaptureLayer } from './captureLayer';
import './capture.css';
import { tKey } from '../i18n/tKey';

const CAPTURING: Readonly<Record<CaptureMode, string>> = {
  region: tKey('Capturing region…'), window: tKey('Capturing window…'), screen: tKey('Capturing screen…'),
};

export function CaptureStatus({ layer, backend }: { layer: CaptureLayer; backend: Backend }) {
  const running = layer.running;
  if (!running?.shown) return null;
  if (running.kind === 'record') return <RecordPill calls={backend} mode={running.mode} />;
  return (
    <div className="lv-capture-pill" role="status" data-kind={running.kind}>
      <span>{t(CAPTURING[running.mode])}</span>
      {running.cancellable && <button onClick={() => layer.cancelRunning()}>{t('Cancel')}</button>}
    </div>
  );
}
