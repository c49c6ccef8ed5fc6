// The About card: the program, its version and the build it runs.

import { Aperture } from 'lucide-react';
import { useEffect, useState } from 'react';
import { t, useLanguage } from '../i18n';
import type { BuildStamp } from './buildStamp';
import { Modal } from '../main/Modal';

const COPIED_MS = 1500;
// Stands where the commit button goes in the translated build line.
const COMMIT_MARK = '\u0000';

function builtDate(stamp: BuildStamp, language: string): string | null {
  const time = stamp.time === null ? NaN : Date.parse(stamp.time);
  return Number.isFinite(time) ? new Intl.DateTimeFormat(language, { dateStyle: 'medium', timeStyle: 'short' }).format(time) : null;
}

function BuildLine({ stamp, copy }: { stamp: BuildStamp; copy: (text: string) => Promise<void> }) {
  const language = useLanguage();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const handle = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(handle);
  }, [copied]);
  const date = builtDate(stamp, language);
  const { commit } = stamp;
  if (commit === null) return date === null ? null : <p className="lv-about-build">{t('Built {date}', { date })}</p>;
  const text = date === null ? t('Commit {commit}', { commit: COMMIT_MARK }) : t('Built {date} · commit {commit}', { date, commit: COMMIT_MARK });
  const [before, after = ''] = text.split(COMMIT_MARK);
  return (
    <p className="lv-about-build">
      {before}
      <button className="lv-link" title={t('Copy')} onClick={() => void copy(commit).then(() => setCopied(true), () => undefined)}>
        {copied ? t('Copied') : commit}
      </button>
      {after}
    </p>
  );
}

export function AboutCard({ version, stamp, copy, onFeedback, onClose }: {
  version: string;
  stamp: BuildStamp;
  copy: (text: string) => Promise<void>;
  onFeedback: () => void;
  onClose: () => void;
}) {
  return (
    <Modal title="Lorvane" titleId="lv-about-title" onClose={onClose} className="lv-about"
      lead={<Aperture className="lv-about-icon" aria-hidden="true" />}>
      <p>{t('Version {v}', { v: version })}</p>
      <p>{t('A screenshot and annotation tool for your desktop.')}</p>
      <p>{t('Capture the screen, annotate pictures, animated GIFs and PDFs, then drag the result anywhere.')}</p>
      <p className="lv-about-made">{t('Made with C++, GTK, WebKitGTK and React.')}</p>
      <div className="lv-sheet-buttons">
        <button onClick={onFeedback}>{t('Send feedback')}</button>
        <button className="lv-primary" data-autofocus onClick={onClose}>{t('Close')}</button>
      </div>
      <BuildLine stamp={stamp} copy={copy} />
    </Modal>
  );
}
