// The settings' "Capture" tab: a recorder per global shortcut this system offers, the window hiding
// during captures, and what the capture capabilities tell the user.

import type { KeyboardEvent } from 'react';
import { X } from 'lucide-react';
import { t } from '../i18n';
import { acceleratorText } from '../commands/shortcutText';
import type { SheetCapabilities } from './captureRows';
import { Check } from './controls';
import { recordKey, shortcutLabel, type ShortcutKey, type Shortcuts } from './shortcutRecorder';
import type { RowErrors } from './useShortcutEditor';
import { tKey } from '../i18n/tKey';

export interface CaptureTabProps {
  capabilities: SheetCapabilities | null;
  rows: readonly ShortcutKey[];
  shortcuts: Shortcuts;
  errors: RowErrors;
  recording: ShortcutKey | null;
  setRecording: (key: ShortcutKey | null) => void;
  change: (key: ShortcutKey, accelerator: string | null) => void;
  refuse: (key: ShortcutKey, message: string) => void;
  hideWindow: boolean;
  onHideWindow: (on: boolean) => void;
  mac: boolean;
}

export function CaptureTab(props: CaptureTabProps) {
  const { capabilities, rows, hideWindow, onHideWindow } = props;
  const canCapture = capabilities !== null && capabilities.modes.length > 0;
  return (
    <>
      <h3>{t('Capture')}</h3>
      {capabilities !== null && !canCapture && <p className="lv-settings-note">{t('Screen capture is not available on this system.')}</p>}
      {rows.map((key) => <ShortcutRow key={key} row={key} {...props} />)}
      {canCapture && (
        <p className="lv-settings-note">{t('Click a field, then press a combination. Esc cancels, ⌫ clears. These shortcuts work from any app.')}</p>
      )}
      <Check label={tKey('Hide this window while capturing')} checked={hideWindow} change={onHideWindow} />
      {capabilities?.notes.map((note) => <p key={note} className="lv-settings-note">{t(note)}</p>)}
    </>
  );
}

function ShortcutRow({ row, shortcuts, errors, recording, setRecording, change, refuse, mac }: CaptureTabProps & { row: ShortcutKey }) {
  const label = shortcutLabel(row);
  const accelerator = shortcuts[row];
  const error = errors[row];
  const active = recording === row;
  // The recorder keeps focus while it records, so every key reaches it first. Tab is left to the
  // sheet: moving focus away ends the recording.
  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (!active || e.key === 'Tab') return;
    e.preventDefault();
    e.stopPropagation();
    if (e.key === 'Escape') {
      setRecording(null);
      return;
    }
    const outcome = recordKey({ key: e.key, code: e.code, meta: e.metaKey, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey }, mac);
    if (outcome.kind === 'waiting') return;
    if (outcome.kind === 'refused') {
      refuse(row, outcome.message);
      return;
    }
    setRecording(null);
    change(row, outcome.kind === 'recorded' ? outcome.accelerator : null);
  };
  const errorId = `lv-shortcut-error-${row}`;
  return (
    <div className="lv-settings-shortcut" data-row={row}>
      <span>{t(label)}</span>
      <button className="lv-recorder" aria-pressed={active} aria-label={t(label)} aria-describedby={error ? errorId : undefined}
        onClick={(e) => {
          // Some engines leave a clicked button unfocused; the recorder must hold focus to hear the keys.
          e.currentTarget.focus();
          setRecording(active ? null : row);
        }}
        onBlur={() => active && setRecording(null)} onKeyDown={onKeyDown}>
        {active ? t('Press a shortcut…') : accelerator ? acceleratorText(accelerator, mac) : t('Not set')}
      </button>
      {accelerator && (
        <button aria-label={t('Clear {name} shortcut', { name: t(label) })} title={t('Clear')} onClick={() => change(row, null)}><X /></button>
      )}
      {error && <p id={errorId} className="lv-settings-error" role="alert">{t(error.text, error.values)}</p>}
    </div>
  );
}
