// The side panel: the header with the tab's title and a close button, then the tab's content.

import type { ReactNode } from 'react';
import type { ImageSummary } from '../backend/records';
import { t } from '../i18n';
import { X } from 'lucide-react';
import { NotificationCenter, type ReportError } from '../notify/NotificationCenter';
import type { Notifications } from '../notify/notifications';
import { InfoPanel, type InfoCalls } from './InfoPanel';
import { PANEL_TITLES, type PanelTab } from './sidePanel';

export function SidePanel({ tab, current, edited = null, notifications, backend, history, stickers, onClose, onReport }: {
  tab: PanelTab;
  // The annotation editor's action history.
  history?: ReactNode;
  stickers?: ReactNode;
  current: ImageSummary | null;
  // The picture an edit made of the current one, when the shown picture carries one.
  edited?: ImageSummary | null;
  notifications: Notifications;
  backend: InfoCalls;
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
      {tab === 'info' && <InfoPanel current={current} edited={edited} backend={backend} />}
      {tab === 'history' && history}
      {tab === 'stickers' && stickers}
    </aside>
  );
}
