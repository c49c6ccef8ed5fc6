// The window's settings: a modal sheet with four tabs. Page preferences apply at once; the core's are
// written as they change, the quality slider once it rests, or at the latest when the sheet closes.

import { useEffect, useEffectEvent, useState, type KeyboardEvent } from 'react';
import type { Json } from '../backend/records';
import { t, useLanguage } from '../i18n';
import { Modal } from '../main/Modal';
import type { Notifications } from '../notify/notifications';
import { shortcutSections } from '../commands/shortcutSections';
import { ShortcutSectionList } from '../commands/ShortcutsSheet';
import { ON_MAC } from '../commands/shortcutText';
import type { ExportPreferences } from '../documents/exportSheet';
import { isTextField } from '../viewer/textField';
import type { WheelMode } from '../viewer/wheel';
import { shortcutRows, type SheetCapabilities } from './captureRows';
import { CaptureTab } from './CaptureTab';
import { delayedWrite } from './delayedWrite';
import { GeneralTab } from './GeneralTab';
import { NotificationsTab } from './NotificationsTab';
import { DEFAULT_SHEET_PREFERENCES, loadSheet, type SettingsCalls } from './preferences';
import { NO_SHORTCUTS, type ShortcutKey, type Shortcuts } from './shortcutRecorder';
import { useShortcutEditor } from './useShortcutEditor';
import './settings.css';
import { tKey } from '../i18n/tKey';

const TABS = [['general', tKey('General')], ['capture', tKey('Capture')], ['shortcuts', tKey('Shortcuts')], ['notifications', tKey('Notifications')]] as const;
type Tab = (typeof TABS)[number][0];

const QUALITY_REST_MS = 250;
// ⌘ and Ctrl combinations that still reach the system while a sheet is open.
const FREE_COMBINATIONS = new Set(['q', 'c', 'x', 'a', 'v']);

export interface SettingsSheetProps {
  backend: SettingsCalls;
  // Null while the window does not know them yet.
  capabilities: SheetCapabilities | null;
  shortcuts: Partial<Shortcuts> | null;
  notifications: Notifications;
  onShortcuts: (shortcuts: Shortcuts) => void;
  onWheel: (mode: WheelMode) => void;
  onClose: () => void;
  mac?: boolean;
}

export function SettingsSheet({ backend, capabilities, shortcuts: given, notifications, onShortcuts, onWheel, onClose, mac = ON_MAC }: SettingsSheetProps) {
  useLanguage();
  const [tab, setTab] = useState<Tab>('general');
  const [preferences, setPreferences] = useState(DEFAULT_SHEET_PREFERENCES);
  const [recording, setRecording] = useState<ShortcutKey | null>(null);
  const editor = useShortcutEditor(backend, { ...NO_SHORTCUTS, ...given }, onShortcuts);
  // A failed write is not shown: the sheet keeps the chosen value.
  const write = (key: string, value: Json) => void backend.prefSet(key, value).catch(() => undefined);
  const [quality] = useState(() => delayedWrite((value: number) => write('export.quality', value), QUALITY_REST_MS));

  const show = useEffectEvent((loaded: Awaited<ReturnType<typeof loadSheet>>) => {
    setPreferences(loaded.preferences);
    if (loaded.shortcuts) editor.take(loaded.shortcuts);
  });
  useEffect(() => {
    let live = true;
    void loadSheet(backend).then((loaded) => live && show(loaded));
    return () => {
      live = false;
    };
  }, [backend]);

  // A quality still waiting to be written is written when the sheet goes, however it goes.
  useEffect(() => () => quality.flush(), [quality]);

  const setExports = (exports: ExportPreferences) => {
    const was = preferences.exports;
    setPreferences({ ...preferences, exports });
    if (exports.format !== was.format) write('export.format', exports.format);
    if (exports.lossless !== was.lossless) write('export.webpLossless', exports.lossless);
    if (exports.compress !== was.compress) write('export.pngCompress', exports.compress);
  };

  const tabKeys = (e: KeyboardEvent) => {
    const at = TABS.findIndex(([id]) => id === tab);
    const steps: Record<string, number> = { ArrowDown: at + 1, ArrowRight: at + 1, ArrowUp: at - 1, ArrowLeft: at - 1, Home: 0, End: TABS.length - 1 };
    const to = steps[e.key];
    if (to === undefined) return;
    e.preventDefault();
    const [next] = TABS[(to + TABS.length) % TABS.length];
    setTab(next);
    e.currentTarget.querySelector<HTMLElement>(`#lv-settings-tab-${next}`)?.focus();
  };

  // No menu accelerator acts behind the sheet.
  const holdCombinations = (e: KeyboardEvent) => {
    const letter = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if ((e.metaKey || e.ctrlKey) && !isTextField(e.target) && !FREE_COMBINATIONS.has(letter)) e.preventDefault();
  };

  return (
    <Modal title={t('Settings')} titleId="lv-settings-title" className="lv-settings" closeButton onClose={onClose} onKeys={holdCombinations}>
      <div role="tablist" aria-orientation="vertical" aria-label={t('Settings')} className="lv-settings-tabs" onKeyDown={tabKeys}>
        {TABS.map(([id, label]) => (
          <button key={id} id={`lv-settings-tab-${id}`} role="tab" aria-selected={id === tab} aria-controls="lv-settings-panel"
            tabIndex={id === tab ? 0 : -1} data-autofocus={id === tab ? '' : undefined} onClick={() => setTab(id)}>
            {t(label)}
          </button>
        ))}
      </div>
      <div id="lv-settings-panel" role="tabpanel" aria-labelledby={`lv-settings-tab-${tab}`} className="lv-settings-panel">
        {tab === 'general' && (
          <GeneralTab exports={preferences.exports} autoUpdate={preferences.autoUpdate} onWheel={onWheel} onExports={setExports}
            onQuality={(value) => {
              setPreferences({ ...preferences, exports: { ...preferences.exports, quality: value } });
              quality.schedule(value);
            }}
            onAutoUpdate={(on) => {
              setPreferences({ ...preferences, autoUpdate: on });
              write('updates.auto', on);
            }} />
        )}
        {tab === 'capture' && (
          <CaptureTab capabilities={capabilities} rows={shortcutRows(capabilities)} shortcuts={editor.shortcuts} errors={editor.errors}
            recording={recording} setRecording={setRecording} change={(key, accelerator) => void editor.change(key, accelerator)}
            refuse={editor.refuse} mac={mac} hideWindow={preferences.hideWindow}
            onHideWindow={(on) => {
              setPreferences({ ...preferences, hideWindow: on });
              write('capture.hideWindow', on);
            }} />
        )}
        {tab === 'shortcuts' && <ShortcutSectionList sections={shortcutSections(setOnly(editor.shortcuts), mac)} />}
        {tab === 'notifications' && <NotificationsTab notifications={notifications} />}
      </div>
    </Modal>
  );
}

// The shortcuts sheet lists the accelerators that are set.
const setOnly = (shortcuts: Shortcuts): Partial<Record<ShortcutKey, string>> =>
  Object.fromEntries(Object.entries(shortcuts).filter(([, accelerator]) => accelerator !== null));
