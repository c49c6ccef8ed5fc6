// The bar of the open edit mode over the stage: the mode's controls and note, Apply (with the reason it
// cannot yet as its tooltip) and Cancel. Enter applies, Escape cancels, but not for keys that belong to
// a dialog, a menu, a list or the text editor, nor with ⌘, Control or Alt.

import { useEffect } from 'react';
import { BarButton } from './BarButton';
import { t } from '../i18n';
import type { EditTools } from './editTools';
import { ModeControls } from './ModeControls';
import { MODE_TITLES, modeNote, withoutSelectedEye } from './modes';
import './edit.css';

function keyBelongsElsewhere(e: KeyboardEvent): boolean {
  const target = e.target instanceof HTMLElement ? e.target : null;
  if (e.metaKey || e.ctrlKey || e.altKey) return true;
  if (!target) return false;
  if (target.isContentEditable || target.tagName === 'TEXTAREA') return true;
  return !!target.closest('[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]');
}

export function ModeBar({ tools }: { tools: EditTools }) {
  const mode = tools.mode;
  const picture = tools.picture;
  const applied = tools.applied();
  const reason = applied && 'reason' in applied ? applied.reason : null;

  useEffect(() => {
    if (!mode) return;
    const onKey = (e: KeyboardEvent) => {
      if (keyBelongsElsewhere(e)) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        tools.closeMode();
      } else if (e.key === 'Enter' && !(e.target instanceof HTMLButtonElement)) {
        e.preventDefault();
        tools.applyMode();
      } else if ((e.key === 'Delete' || e.key === 'Backspace') && mode.kind === 'redEye' && !(e.target instanceof HTMLInputElement)) {
        e.preventDefault();
        tools.setMode(withoutSelectedEye(mode));
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [mode, tools]);

  if (!mode || !picture) return null;
  const note = modeNote(mode, picture);
  return (
    <div className="lv-edit-bar lv-option-bar" role="toolbar" aria-label={t(MODE_TITLES[mode.kind])} onPointerDown={(e) => e.stopPropagation()}>
      <strong>{t(MODE_TITLES[mode.kind])}</strong>
      <ModeControls tools={tools} mode={mode} picture={picture} />
      {note !== '' && <span className="lv-edit-note" aria-live="polite">{note}</span>}
      <span className="lv-edit-bar-end">
        <BarButton onClick={() => tools.closeMode()} title={t('Cancel (Esc)')}>{t('Cancel')}</BarButton>
        <BarButton primary disabled={reason !== null} title={reason !== null ? t(reason) : t('Apply (Enter)')} onClick={() => tools.applyMode()}>
          {t('Apply')}
        </BarButton>
      </span>
    </div>
  );
}
