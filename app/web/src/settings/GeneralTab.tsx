// The settings' "General" tab: appearance, language and mouse wheel, which the page keeps and applies at
// once, then the export defaults and the automatic update check, which the core keeps.

import { useState } from 'react';
import { LANGUAGES, localiser, t, type LanguageChoice } from '../i18n';
import { setTheme, storedTheme, type ThemeChoice } from '../theme';
import type { WheelMode } from '../viewer/wheel';
import type { ExportFormat, ExportPreferences } from '../documents/exportSheet';
import { FORMATS } from '../documents/formats';
import { Check, Choice, Section } from './controls';
import { readWheelMode, storeWheelMode } from '../viewer/wheel';
import { tKey } from '../i18n/tKey';

const THEMES: readonly [ThemeChoice, string][] = [['system', tKey('Match system')], ['light', tKey('Light')], ['dark', tKey('Dark')]];
const WHEELS: readonly [WheelMode, string][] = [['auto', tKey('Auto')], ['zoom', tKey('Zoom')], ['pan', tKey('Pan')]];
const DEFAULT_FORMATS = FORMATS.filter((format) => format.id !== 'ora');

// Quality only tells the lossy encoders anything.
export const qualityApplies = (exports: ExportPreferences): boolean =>
  exports.format === 'jpeg' || (exports.format === 'webp' && !exports.lossless);

export interface GeneralTabProps {
  exports: ExportPreferences;
  // A change of format or a check box, written at once.
  onExports: (exports: ExportPreferences) => void;
  // A move of the quality slider, written once it rests.
  onQuality: (quality: number) => void;
  autoUpdate: boolean | null;
  onAutoUpdate: (on: boolean) => void;
  onWheel: (mode: WheelMode) => void;
}

export function GeneralTab({ exports, onExports, onQuality, autoUpdate, onAutoUpdate, onWheel }: GeneralTabProps) {
  const [theme, setThemeChoice] = useState(storedTheme);
  const [wheel, setWheel] = useState(readWheelMode);
  const language = localiser.storedChoice();
  return (
    <>
      <Section title={tKey('Appearance')}>
        <Choice label={tKey('Appearance')} name="lv-theme" options={THEMES} value={theme} choose={(choice) => {
          setThemeChoice(choice);
          setTheme(choice);
        }} />
      </Section>
      <Section title={tKey('Language')}>
        <select aria-label={t('Language')} value={language} onChange={(e) => void localiser.choose(e.target.value as LanguageChoice)}>
          <option value="system">{t('Match system')}</option>
          {LANGUAGES.map(({ code, name }) => <option key={code} value={code}>{name}</option>)}
        </select>
      </Section>
      <Section title={tKey('Mouse wheel')}>
        <Choice label={tKey('Mouse wheel mode')} name="lv-wheel" options={WHEELS} value={wheel} choose={(mode) => {
          setWheel(mode);
          storeWheelMode(mode);
          onWheel(mode);
        }} />
        <p className="lv-settings-note">{t('Auto tells a mouse wheel (zoom) from a trackpad (pan).')}</p>
      </Section>
      <Section title={tKey('Export defaults')}>
        <label className="lv-settings-field">
          {t('Format')}
          <select value={exports.format} onChange={(e) => onExports({ ...exports, format: e.target.value as ExportFormat })}>
            {DEFAULT_FORMATS.map(({ id, label }) => <option key={id} value={id}>{label}</option>)}
          </select>
        </label>
        <label className="lv-settings-field">
          {t('Quality')}
          <input type="range" min={1} max={100} value={exports.quality} disabled={!qualityApplies(exports)}
            onChange={(e) => onQuality(Number(e.target.value))} />
          <output>{exports.quality}</output>
        </label>
        <Check label={tKey('WebP lossless')} checked={exports.lossless} change={(lossless) => onExports({ ...exports, lossless })} />
        <Check label={tKey('Compress PNG (at most 256 colours)')} checked={exports.compress} change={(compress) => onExports({ ...exports, compress })} />
        <p className="lv-settings-note">{t('Quality applies to JPEG and lossy WebP. The export sheet starts from these values.')}</p>
      </Section>
      {autoUpdate !== null && (
        <Section title={tKey('Updates')}>
          <Check label={tKey('Check for updates automatically')} checked={autoUpdate} change={onAutoUpdate} />
          <p className="lv-settings-note">
            {t('Once a day, Lorvane asks its website whether a newer version is out. Nothing about you or your files is sent.')}
          </p>
        </Section>
      )}
    </>
  );
}
