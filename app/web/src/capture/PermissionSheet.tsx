// The sheet shown when the system refuses screen capture: how to grant access, and a way to try the
// same capture or recording again once it is granted.

import { useState } from 'react';
import { t } from '../i18n';
import { Modal } from '../main/Modal';
import type { CaptureLayer } from './captureLayer';
import { tKey } from '../i18n/tKey';

const STEPS = [
  tKey('Choose Open System Settings below.'),
  tKey('Open Privacy & Security ▸ Screen & System Audio Recording.'),
  tKey('Switch on this app. If it is not listed, add it with the + button.'),
  tKey('Come back and choose Try Again. macOS may ask you to quit and reopen the app first.'),
];

export function PermissionSheet({ layer }: { layer: CaptureLayer }) {
  const [checking, setChecking] = useState(false);
  const [stillDenied, setStillDenied] = useState(false);
  const tryAgain = async () => {
    setChecking(true);
    setStillDenied(false);
    const granted = await layer.retryPermission();
    if (!granted) {
      setChecking(false);
      setStillDenied(true);
    }
  };
  return (
    <Modal title={t('Allow screen capture')} label={t('Screen Recording permission')} className="lv-capture-sheet lv-permission-sheet" onClose={() => layer.close()}>
      <p>{t('macOS only lets an app capture other windows and the screen after you grant it Screen Recording access. Without it, captures come out blank or show only the desktop picture.')}</p>
      <ol>{STEPS.map((step) => <li key={step}>{t(step)}</li>)}</ol>
      {stillDenied && (
        <p role="alert">{t('Access is still not granted. If you just switched it on, quit and reopen the app, then try again.')}</p>
      )}
      <div className="lv-sheet-buttons">
        <button onClick={() => layer.close()}>{t('Cancel')}</button>
        <button disabled={checking} onClick={() => void tryAgain()}>{t('Try Again')}</button>
        <button className="lv-primary" data-autofocus onClick={() => layer.openCaptureSettings()}>{t('Open System Settings')}</button>
      </div>
    </Modal>
  );
}
