// The few controls every settings tab is made of, labelled through the translation.

import type { ReactNode } from 'react';
import { t } from '../i18n';

export function Choice<T extends string>({ label, name, options, value, choose }: {
  label: string;
  name: string;
  options: readonly [T, string][];
  value: T;
  choose: (value: T) => void;
}) {
  return (
    <div role="radiogroup" aria-label={t(label)} className="lv-settings-choice">
      {options.map(([id, text]) => (
        <label key={id}>
          <input type="radio" name={name} checked={value === id} onChange={() => choose(id)} />
          {t(text)}
        </label>
      ))}
    </div>
  );
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="lv-settings-section" aria-label={t(title)}>
      <h3>{t(title)}</h3>
      {children}
    </section>
  );
}

export function Check({ label, checked, change }: { label: string; checked: boolean; change: (on: boolean) => void }) {
  return (
    <label className="lv-settings-check">
      <input type="checkbox" checked={checked} onChange={(e) => change(e.target.checked)} />
      {t(label)}
    </label>
  );
}
