// The settings' "Notifications" tab: how each kind of notification is shown, as the toasts and the
// notification center set it too.

import { useSyncExternalStore, type ComponentType } from 'react';
import { AppWindow, Camera, CircleAlert, Clipboard, FileText, HardDrive, Pencil, Save, Share2, Type } from 'lucide-react';
import { t } from '../i18n';
import { CATEGORIES, DEFAULT_POLICY, type Category, type Policy } from '../notify/categories';
import type { Notifications } from '../notify/notifications';
import { PolicyChooser } from '../notify/ToastStack';

const ICONS: Readonly<Record<Category, ComponentType>> = {
  save: Save, capture: Camera, clipboard: Clipboard, edit: Pencil, 'file-change': HardDrive, pdf: FileText, share: Share2,
  text: Type, app: AppWindow, error: CircleAlert,
};

export function NotificationsTab({ notifications }: { notifications: Notifications }) {
  // The store tells of every change, not only of policies: the joined text keeps other changes from
  // rendering the tab again.
  const policies = useSyncExternalStore(
    (changed) => notifications.subscribe(changed),
    () => CATEGORIES.map(({ id }) => notifications.policy(id)).join(),
  ).split(',') as Policy[];
  return (
    <>
      <h3>{t('Notifications')}</h3>
      <ul className="lv-settings-policies">
        {CATEGORIES.map((category, index) => {
          const Icon = ICONS[category.id];
          return (
            <li key={category.id} data-category={category.id}>
              <Icon />
              <div>
                <strong>{t(category.label)}</strong>
                <p className="lv-settings-note">{t(category.description)}</p>
              </div>
              <PolicyChooser category={category.id} current={policies[index]}
                choose={(policy) => notifications.setPolicy(category.id, policy)} />
            </li>
          );
        })}
      </ul>
      <p className="lv-settings-note">{t('Show: a notification appears. Mute: it only goes to the notification center. Hide: it is dropped.')}</p>
      <button disabled={policies.every((policy) => policy === DEFAULT_POLICY)} onClick={() => notifications.resetPolicies()}>
        {t('Reset to defaults')}
      </button>
    </>
  );
}
