// What an empty window shows: the product, the ways to start (open, new, paste, drop), and the work
// to come back to: unsaved sessions, the last picture, the recent files.

import { ClipboardPaste, FilePlus, FolderOpen, Image as ImageIcon, X } from 'lucide-react';
import { t } from '../i18n';
import { shortcutText } from '../commands/shortcutText';
import {
  recentName, resumeDetail, sessionSummary, sessionTitle, sessionTooltip, shownRecent, shownResume,
  type StartSession, type Text,
} from './startRows';
import type { ResumeRow } from '../main/lastOpened';
import './browse.css';
import { tKey } from '../i18n/tKey';

export interface StartScreenProps {
  recent: readonly string[];
  sessions: readonly StartSession[];
  resume: ResumeRow | null;
  // Clear is offered in the advanced mode only.
  advanced: boolean;
  // A session is being restored: the others wait.
  restoring: boolean;
  // Shortcut hints in the button tooltips.
  showKeys: boolean;
  onOpenPanel: () => void;
  onNew: () => void;
  onPaste: () => void;
  onOpenRecent: (path: string) => void;
  onResume: () => void;
  onRestore: (id: string) => void;
  onDiscard: (id: string) => void;
  onClear: () => void;
}

const shown = (text: Text): string => ('plain' in text ? text.plain : t(text.key, text.values));
const joined = (parts: readonly Text[]): string => parts.map(shown).join(' · ');

export function StartScreen(props: StartScreenProps) {
  const { sessions, showKeys } = props;
  const resume = shownResume(props.resume, sessions);
  const recent = shownRecent(props.recent, resume, sessions.length);
  const tip = (label: string, keys: string) => (showKeys ? `${t(label)} (${shortcutText(keys)})` : t(label));
  const listed = sessions.length > 0 || resume !== null || recent.length > 0;
  return (
    <div className="lv-start">
      <div className="lv-start-intro">
        <ImageIcon className="lv-start-icon" aria-hidden="true" />
        <h1>Lorvane</h1>
        <p>{t('Capture. Annotate. Share.')}</p>
        <h2>{t('Drop an image to start')}</h2>
      </div>
      <div className="lv-start-actions">
        <button className="lv-primary" title={tip(tKey('Open pictures or a folder'), '⌘O')} onClick={props.onOpenPanel}>
          <FolderOpen />{t('Open')}
        </button>
        <button onClick={props.onNew}><FilePlus />{t('New')}</button>
        <button title={tip(tKey('Paste'), '⌘V')} onClick={props.onPaste}><ClipboardPaste />{t('Paste')}</button>
      </div>
      {listed && (
        <section className="lv-start-recent" aria-labelledby="lv-start-recent-title">
          <header>
            <h3 id="lv-start-recent-title">{t('Recent')}</h3>
            {props.advanced && (
              <button aria-label={t('Clear recent files')} title={t('Clear recent files')} onClick={props.onClear}>{t('Clear')}</button>
            )}
          </header>
          <ul>
            {sessions.map((session) => (
              <li key={session.id} className="lv-start-session">
                <button title={sessionTooltip(session)} disabled={props.restoring} onClick={() => props.onRestore(session.id)}>
                  <span className="lv-start-name">{shown(sessionTitle(session))}</span>
                  <span className="lv-start-detail">{joined(sessionSummary(session))}</span>
                </button>
                <button aria-label={t('Discard unsaved changes')} title={t('Discard unsaved changes')} onClick={() => props.onDiscard(session.id)}>
                  <X />
                </button>
              </li>
            ))}
            {resume && (
              <li>
                <button title={resume.path} onClick={props.onResume}>
                  <span className="lv-start-name">{resume.name}</span>
                  <span className="lv-start-detail">{joined(resumeDetail(resume))}</span>
                </button>
              </li>
            )}
            {recent.map((path) => (
              <li key={path}>
                <button title={path} onClick={() => props.onOpenRecent(path)}>
                  <span className="lv-start-name">{recentName(path)}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
