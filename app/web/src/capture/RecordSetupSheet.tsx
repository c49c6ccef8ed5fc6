// The sheet shown when this computer cannot record yet: which tools are missing, how to install them
// (for the user, or by the user), and a check that they are there now.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import { t } from '../i18n';
import { Modal } from '../main/Modal';
import type { CaptureLayer } from './captureLayer';

export type SetupCalls = Pick<Backend, 'recordSetup' | 'installRecordTools' | 'openUrl' | 'writeClipboardText'>;

interface Setup {
  missing: string[];
  command: string | null;
  canInstall: boolean;
  downloadUrl: string | null;
}

const NOTHING_KNOWN: Setup = { missing: [], command: null, canInstall: false, downloadUrl: null };
const COPIED_MS = 1500;

function readSetup(answer: unknown): Setup {
  if (typeof answer !== 'object' || answer === null) return NOTHING_KNOWN;
  const { missing, command, canInstall, downloadUrl } = answer as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
  return {
    missing: Array.isArray(missing) ? missing.filter((m): m is string => typeof m === 'string') : [],
    command: text(command), canInstall: canInstall === true, downloadUrl: text(downloadUrl),
  };
}

type Outcome = { kind: 'ready' } | { kind: 'notFound' } | { kind: 'installFailed'; message: string } | null;

export function RecordSetupSheet({ layer, calls }: { layer: CaptureLayer; calls: SetupCalls }) {
  const [setup, setSetup] = useState<Setup | null>(null);
  const [installing, setInstalling] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    let live = true;
    calls.recordSetup().then(readSetup, () => NOTHING_KNOWN).then((found) => live && setSetup(found));
    return () => {
      live = false;
      clearTimeout(copiedTimer.current);
    };
  }, [calls]);

  const checkAgain = async () => {
    const capabilities = await layer.checkCapabilities();
    setOutcome(capabilities !== null && capabilities.videoModes.length > 0 ? { kind: 'ready' } : { kind: 'notFound' });
  };
  const install = async () => {
    setInstalling(true);
    setOutcome(null);
    try {
      await calls.installRecordTools();
      await checkAgain();
    } catch (caught) {
      setOutcome({ kind: 'installFailed', message: normaliseError(caught).message });
    } finally {
      setInstalling(false);
    }
  };
  const copy = async () => {
    if (!setup?.command) return;
    await calls.writeClipboardText(setup.command).catch(() => undefined);
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const close = () => layer.close();
  const frame = (body: ReactNode) => (
    <Modal title={t('Set up video recording')} className="lv-capture-sheet lv-setup-sheet" closable={!installing} onClose={close}>{body}</Modal>
  );
  if (setup === null) return frame(<p role="status">{t('Checking…')}</p>);
  if (outcome?.kind === 'ready') {
    return frame(<>
      <p>{t('Video recording is ready.')}</p>
      <div className="lv-sheet-buttons">
        <button onClick={close}>{t('Close')}</button>
        <button className="lv-primary" data-autofocus onClick={() => layer.startRecordingFromSetup()}>{t('Start recording')}</button>
      </div>
    </>);
  }
  if (setup.missing.length === 0) {
    return frame(<>
      <p>{t('Screen recording is not available on this computer')}</p>
      <div className="lv-sheet-buttons"><button className="lv-primary" onClick={close}>{t('Close')}</button></div>
    </>);
  }
  const tools = setup.missing.join(' + ');
  return frame(<>
    <p>{t('To record videos, Lorvane needs {tools}. It is free, but it is not installed on this computer.', { tools })}</p>
    {setup.canInstall && (
      <button className="lv-primary" disabled={installing} onClick={() => void install()}>{t('Install for me')}</button>
    )}
    {installing && <p role="status">{t('Installing… This can take a few minutes.')}</p>}
    {setup.command ? (
      <div className="lv-setup-command">
        <p>{t(setup.canInstall ? 'Or run this command in a terminal:' : 'Run this command in a terminal:')}</p>
        <code>{setup.command}</code>
        <button onClick={() => void copy()}>{t(copied ? 'Copied' : 'Copy')}</button>
      </div>
    ) : (
      <p>{t('Install {tools} with your system’s package manager.', { tools })}</p>
    )}
    {setup.downloadUrl && (
      <p><a href={setup.downloadUrl} onClick={(e) => { e.preventDefault(); void calls.openUrl(setup.downloadUrl!).catch(() => undefined); }}>
        {t('Download page')}
      </a></p>
    )}
    {outcome?.kind === 'notFound' && (
      <p role="alert">{t('Still not found. If you just installed it, wait a moment and try again, or restart Lorvane.')}</p>
    )}
    {outcome?.kind === 'installFailed' && <p role="alert">{`${t('Installation failed')}: ${outcome.message}`}</p>}
    <div className="lv-sheet-buttons">
      <button onClick={close}>{t('Cancel')}</button>
      <button disabled={installing} onClick={() => void checkAgain()}>{t('Check again')}</button>
    </div>
  </>);
}
