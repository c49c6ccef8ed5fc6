// The info panel: the shown picture's file facts, then the camera metadata of its file (of the
// original file for an edited picture), with the location hidden until asked for.

import { useEffect, useState } from 'react';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { ImageSummary } from '../backend/records';
import { ownFileOf } from '../documents/pictureKinds';
import { localiser, t } from '../i18n';
import { fileFacts, type FileStat } from './fileFacts';
import {
  cameraName, cameraRows, entryGroups, exposureSummary, hasLocation, isEmptyMetadata, position, readMetadata, type Metadata,
} from './metadata';
import './infoPanel.css';

export type InfoCalls = Pick<Backend, 'fileStat' | 'imageMetadata'>;

type Answer<T> = { path: string; value: T } | { path: string; error: string };

// The core's answer for `path`; null while it is asked for. An answer for another path is never shown.
function useAnswer<T>(path: string | null, ask: (path: string) => Promise<unknown>, read: (answer: unknown) => T): Answer<T> | null {
  const [answer, setAnswer] = useState<Answer<T> | null>(null);
  useEffect(() => {
    if (!path) return;
    let live = true;
    ask(path).then(
      (value) => {
        if (!live) return;
        try {
          setAnswer({ path, value: read(value) });
        } catch (caught) {
          setAnswer({ path, error: normaliseError(caught).message });
        }
      },
      (caught: unknown) => live && setAnswer({ path, error: normaliseError(caught).message }),
    );
    return () => {
      live = false;
    };
  }, [path, ask, read]);
  return answer && answer.path === path ? answer : null;
}

const asFileStat = (answer: unknown) => answer as FileStat;

function Rows({ rows }: { rows: ReadonlyArray<readonly [string, string]> }) {
  return (
    <dl>
      {rows.map(([label, value], i) => (
        <div key={`${i}:${label}`}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export function InfoPanel({ current, edited, backend }: {
  // The picture opened in the window, and the picture an edit made of it when it carries one.
  current: ImageSummary | null;
  edited: ImageSummary | null;
  backend: InfoCalls;
}) {
  const shown = edited ?? current;
  const isEdited = shown?.derived === true;
  const statPath = shown && !isEdited ? String(shown.path ?? '') || null : null;
  // A capture or a paste has no file, and so no metadata; an edit's picture has its original's.
  const metadataPath = current ? ownFileOf(current) : null;
  const stat = useAnswer(statPath, backend.fileStat, asFileStat);
  const metadata = useAnswer(metadataPath, backend.imageMetadata, readMetadata);
  if (!shown) return <p className="lv-info-empty">{t('Open an image to see its details.')}</p>;
  // The interface language, not the system's: under a C locale WebKit reports "C", which is no language tag.
  const facts = fileFacts(shown, stat && 'value' in stat ? stat.value : null, localiser.activeLanguage());
  return (
    <section className="lv-info">
      <h3>{t('File')}</h3>
      {isEdited && <p className="lv-info-edited">{t('Edited image (not saved yet)')}</p>}
      <Rows rows={facts.map(([label, value]) => [t(label), value])} />
      {metadataPath && (
        <>
          {isEdited && <p className="lv-info-note">{t('Metadata of the original file.')}</p>}
          {metadata === null ? (
            <p className="lv-info-note" role="status">{t('Reading metadata…')}</p>
          ) : 'error' in metadata ? (
            <p className="lv-info-note" role="alert">{t('Could not read metadata: ') + metadata.error}</p>
          ) : (
            <MetadataSections key={metadataPath} metadata={metadata.value} />
          )}
        </>
      )}
    </section>
  );
}

// Keyed by the file's path: another file starts with its location hidden.
function MetadataSections({ metadata }: { metadata: Metadata }) {
  const [locationShown, setLocationShown] = useState(false);
  if (isEmptyMetadata(metadata)) return <p className="lv-info-note">{t('This file has no camera or EXIF metadata.')}</p>;
  const name = cameraName(metadata);
  const summary = exposureSummary(metadata);
  const rows = cameraRows(metadata);
  const groups = entryGroups(metadata.entries, locationShown);
  return (
    <>
      {(name !== null || summary !== null || rows.length > 0) && (
        <>
          <h3>{t('Camera')}</h3>
          {name !== null && <p className="lv-info-camera">{name}</p>}
          {summary !== null && <p className="lv-info-exposure">{summary}</p>}
          <Rows rows={rows.map(([label, value]) => [t(label), value])} />
        </>
      )}
      {hasLocation(metadata) && (
        <>
          <h3>{t('Location')}</h3>
          <div className="lv-info-location">
            <span>{t('Contains location')}</span>
            <button aria-pressed={locationShown} title={t(locationShown ? 'Hide location' : 'Show location')}
              onClick={() => setLocationShown(!locationShown)}>
              {t(locationShown ? 'Hide' : 'Show')}
            </button>
          </div>
          {locationShown && metadata.gps && <p className="lv-info-position">{position(metadata.gps)}</p>}
        </>
      )}
      {metadata.entries.length > 0 && (
        <details className="lv-info-all">
          <summary>
            {t('All metadata')} <span className="lv-info-count">{metadata.entries.length}</span>
          </summary>
          {groups.map(({ group, rows: entries }) => (
            <table key={group}>
              <caption>{group}</caption>
              <tbody>
                {entries.map(([tag, value], i) => (
                  <tr key={`${i}:${tag}`}>
                    <th scope="row">{tag}</th>
                    <td>{value}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          ))}
        </details>
      )}
    </>
  );
}
