// The side panel: the header with the tab's title and a close button, then the tab's content.

import { useEffect, useState, type ReactNode } from 'react';
import type { Backend } from '../backend/client';
import type { ImageSummary } from '../backend/records';
import { localiser, t } from '../i18n';
import { X } from 'lucide-react';
import { NotificationCenter, type ReportError } from '../notify/NotificationCenter';
import type { Notifications } from '../notify/notifications';
import { fileFacts, type FileStat } from './fileFacts';
import { PANEL_TITLES, type PanelTab } from './sidePanel';

export function SidePanel({ tab, current, notifications, backend, history, stickers, onClose, onReport }: {
  tab: PanelTab;
  // The annotation editor's action history.
  history?: ReactNode;
  stickers?: ReactNode;
  current: ImageSummary | null;
  notifications: Notifications;
  backend: Pick<Backend, 'fileStat'>;
  onClose: () => void;
  // Starts a bug report from an error in the notification tab.
  onReport?: ReportError;
}) {
  return (
    <aside className="lv-sidepanel" aria-label={t(PANEL_TITLES[tab])}>
      <div className="lv-sidepanel-head">
        <h2>{t(PANEL_TITLES[tab])}</h2>
        <button className="lv-icon-button" aria-label={t('Hide side panel')} title={t('Hide panel')} onClick={onClose}><X aria-hidden="true" /></button>
      </div>
      {tab === 'notifications' && <NotificationCenter store={notifications} onReport={onReport} />}
      {tab === 'info' && <InfoPanel current={current} backend={backend} />}
      {tab === 'history' && history}
      {tab === 'stickers' && stickers}
    </aside>
  );
}

function InfoPanel({ current, backend }: { current: ImageSummary | null; backend: Pick<Backend, 'fileStat'> }) {
  const path = current && current.derived !== true ? String(current.path ?? '') : null;
  const [stat, setStat] = useState<{ path: string; facts: FileStat } | null>(null);
  useEffect(() => {
    if (!path) return;
    let live = true;
    backend.fileStat(path).then((facts) => live && setStat({ path, facts: facts as unknown as FileStat }), () => undefined);
    return () => {
      live = false;
    };
  }, [backend, path]);
  if (!current) return <p className="lv-info-empty">{t('Open an image to see its details.')}</p>;
  // The interface language, not the system's: under a C locale WebKit reports "C", which is no language tag.
  const rows = fileFacts(current, stat && stat.path === path ? stat.facts : null, localiser.activeLanguage());
  return (
    <section className="lv-info">
      <h3>{t('File')}</h3>
      {current.derived === true && <p className="lv-info-edited">{t('Edited image (not saved yet)')}</p>}
      <dl>
        {rows.map(([label, value]) => (
          <div key={label}>
            <dt>{t(label)}</dt>
            <dd>{t(value)}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
