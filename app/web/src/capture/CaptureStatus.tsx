// The pill over the stage while a capture or recording runs, with the way to end it.

import { t } from '../i18n';
import type { CaptureMode } from '../commands/registry';
import type { CaptureLayer } from './captureLayer';
import './capture.css';

const CAPTURING: Readonly<Record<CaptureMode, string>> = {
  region: 'Capturing region…', window: 'Capturing window…', screen: 'Capturing screen…',
};
const RECORDING: Readonly<Record<CaptureMode, string>> = {
  region: 'Recording region…', window: 'Recording window…', screen: 'Recording screen…',
};

export function CaptureStatus({ layer }: { layer: CaptureLayer }) {
  const running = layer.running;
  if (!running?.shown) return null;
  const recording = running.kind === 'record';
  return (
    <div className="lv-capture-pill" role="status" data-kind={running.kind}>
      <span>{t((recording ? RECORDING : CAPTURING)[running.mode])}</span>
      {recording && <button onClick={() => layer.cancelRunning()}>{t('Discard')}</button>}
      {recording && <button className="lv-primary" onClick={() => layer.stopRecording()}>{t('Stop')}</button>}
      {!recording && running.cancellable && <button onClick={() => layer.cancelRunning()}>{t('Cancel')}</button>}
    </div>
  );
}
