// The sheet a protected PDF asks its password with; asked again, it says the last one was wrong.

import { useId, useState } from 'react';
import { t } from '../i18n';
import { Modal } from '../main/Modal';
import type { PasswordRequest } from '../main/dialogs';

export function PasswordSheet({ request, answer }: { request: PasswordRequest; answer: (password: string | null) => void }) {
  const [password, setPassword] = useState('');
  const field = useId();
  const open = () => password !== '' && answer(password);
  return (
    <Modal title={t('This PDF is protected')} onClose={() => answer(null)}>
      <p>{t('Enter the password to open {name}.', { name: request.name })}</p>
      {request.wrong && <p role="alert" className="lv-pdf-alert">{t('That password is not right. Try again.')}</p>}
      <label htmlFor={field}>{t('Password')}</label>
      <input
        id={field}
        type="password"
        data-autofocus
        autoComplete="off"
        spellCheck={false}
        aria-invalid={request.wrong || undefined}
        value={password}
        onChange={(e) => setPassword(e.target.value)}
        onKeyDown={(e) => e.key === 'Enter' && (e.preventDefault(), open())}
      />
      <div className="lv-sheet-buttons">
        <button onClick={() => answer(null)}>{t('Cancel')}</button>
        <button className="lv-primary" disabled={password === ''} onClick={open}>{t('Open')}</button>
      </div>
    </Modal>
  );
}
