// The software update dialog: the check, what was found, and the download until the restart.

import { t } from '../i18n';
import { Modal } from '../main/Modal';
import type { SupportLayer, UpdateDialog as State } from './supportLayer';

function Body({ update }: { update: State }) {
  switch (update.state) {
    case 'checking':
      return <p role="status">{t('Checking for updates…')}</p>;
    case 'current':
      return <p>{t('Lorvane is up to date ({v}).', { v: update.version })}</p>;
    case 'failed':
      return (
        <>
          <p>{t('The update check failed.')}</p>
          <p className="lv-feedback-error">{update.message}</p>
        </>
      );
    case 'found':
      return (
        <>
          <p><strong>{t('Lorvane {v} is available', { v: update.info.version })}</strong></p>
          <p>{t('You have {v}.', { v: update.info.currentVersion })}</p>
          {update.info.notes && <p className="lv-update-notes">{update.info.notes}</p>}
          <p>{t('Lorvane restarts to finish. You are asked about unsaved work first.')}</p>
        </>
      );
    case 'installing':
      return (
        <>
          <p role="status">{update.percent === null ? t('Downloading…') : t('Downloading… {pct}%', { pct: update.percent })}</p>
          <progress max={100} {...(update.percent === null ? {} : { value: update.percent })} />
        </>
      );
  }
}

export function UpdateDialog({ layer, update }: { layer: SupportLayer; update: State }) {
  return (
    // Each state is a dialog of its own for the focus: "Install and restart" takes it when an update is found.
    <Modal key={update.state} title={t('Software update')} titleId="lv-update-title" onClose={() => layer.closeUpdate()}>
      <Body update={update} />
      <div className="lv-sheet-buttons">
        {update.state === 'found' ? (
          <>
            <button onClick={() => layer.closeUpdate()}>{t('Later')}</button>
            <button className="lv-primary" data-autofocus onClick={() => void layer.install()}>{t('Install and restart')}</button>
          </>
        ) : (
          <button className="lv-primary" disabled={update.state === 'installing'} onClick={() => layer.closeUpdate()}>{t('Close')}</button>
        )}
      </div>
    </Modal>
  );
}
