// The feedback sheet over the support layer's draft. The e-mail field belongs to the form, so the
// form's own check refuses a malformed address on "Send"; ⌘↩ sends without it and the service decides.

import type { KeyboardEvent } from 'react';
import { t } from '../i18n';
import { attachedText } from './diagnostics';
import { KINDS, MESSAGE_LIMIT, type Draft } from './draft';
import { Modal } from '../main/Modal';
import type { SupportLayer } from './supportLayer';
import { tKey } from '../i18n/tKey';

const EMAIL_LABEL = tKey('Your e-mail (optional, so we can answer)');

export function FeedbackSheet({ layer, draft, inert }: { layer: SupportLayer; draft: Draft; inert: boolean }) {
  const { phase } = layer;
  const editing = phase === 'editing';
  const sendKey = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' || !(e.metaKey || e.ctrlKey)) return;
    e.preventDefault();
    void layer.send();
  };
  if (phase === 'sent') {
    return (
      // A dialog of its own, so that the focus moves to Close: the button that had it is gone.
      <Modal key="sent" title={t('Send feedback')} titleId="lv-feedback-title" onClose={() => layer.closeSheet()} inert={inert}>
        <p role="status">{t('Thank you! Your message was sent.')}</p>
        <div className="lv-sheet-buttons">
          <button className="lv-primary" data-autofocus onClick={() => layer.closeSheet()}>{t('Close')}</button>
        </div>
      </Modal>
    );
  }
  const kinds = KINDS.filter((k) => k.kind !== 'crash' || draft.report !== null);
  return (
    <Modal title={t('Send feedback')} titleId="lv-feedback-title" onClose={() => layer.closeSheet()} inert={inert} className="lv-feedback">
      <form onSubmit={(e) => { e.preventDefault(); void layer.send(); }} onKeyDown={sendKey}>
        <fieldset className="lv-feedback-kinds" disabled={!editing}>
          <legend>{t('What is it about?')}</legend>
          {kinds.map(({ kind, label }) => (
            <label key={kind}>
              <input type="radio" name="lv-feedback-kind" value={kind} checked={draft.kind === kind} onChange={() => layer.edit({ kind })} />
              {t(label)}
            </label>
          ))}
        </fieldset>
        <label className="lv-feedback-field">
          {t('Message')}
          <textarea data-autofocus value={draft.message} maxLength={MESSAGE_LIMIT} rows={6} readOnly={!editing}
            placeholder={t('Tell us what happened, or what you would like.')} onChange={(e) => layer.edit({ message: e.target.value })} />
        </label>
        {draft.screenshot !== null ? (
          <div className="lv-feedback-shot">
            <img src={`data:image/jpeg;base64,${draft.screenshot}`} alt={t('Attached screenshot')} />
            <button type="button" disabled={!editing} onClick={() => layer.removeScreenshot()}>{t('Remove')}</button>
          </div>
        ) : layer.canCapture && (
          <div className="lv-feedback-shot">
            <span>{t('Show us with a picture:')}</span>
            <button type="button" disabled={!editing} onClick={() => layer.captureFromSheet()}>{t('Capture this window…')}</button>
          </div>
        )}
        <label className="lv-feedback-field">
          {t(EMAIL_LABEL)}
          <input type="email" value={draft.email} placeholder={t(EMAIL_LABEL)} readOnly={!editing}
            onChange={(e) => layer.edit({ email: e.target.value })} />
        </label>
        <label>
          <input type="checkbox" checked={draft.attach} disabled={!editing} onChange={(e) => layer.edit({ attach: e.target.checked })} />
          {t('Attach diagnostics (version, system and recent log)')}
        </label>
        {draft.attach && (
          <details className="lv-feedback-diagnostics">
            <summary>{t('See what is attached')}</summary>
            <pre>{layer.diagnostics === null ? '…' : attachedText(draft.report, layer.diagnostics)}</pre>
          </details>
        )}
        <p className="lv-feedback-note">{t('Only what you see here is sent, to the Lorvane team.')}</p>
        <button type="button" className="lv-link" disabled={!editing} onClick={() => void layer.continueInBrowser()}
          title={t('Opens the form on the Lorvane website with your message and the diagnostics. The screenshot stays here.')}>
          {t('Continue in your browser')}
        </button>
        {layer.sheetError && <p className="lv-feedback-error" role="alert">{t(layer.sheetError)}</p>}
        <div className="lv-sheet-buttons">
          <button type="button" disabled={phase === 'sending'} onClick={() => layer.cancel()}>{t('Cancel')}</button>
          <button type="submit" className="lv-primary" disabled={!editing || draft.message.trim() === ''}>
            {phase === 'sending' ? t('Sending…') : t('Send')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
