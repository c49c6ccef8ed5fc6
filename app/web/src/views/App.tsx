import { useEffect, useState } from 'react';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import { t } from '../i18n';
import { Placeholder } from './Placeholder';

// The document window, until the editor lands: it tells the core that the page is ready and lists the
// paths it was given (the answer of `ui_ready`, then every "open-paths" event).
export default function App({ backend }: { backend: Backend }) {
  const [paths, setPaths] = useState<string[]>([]);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const add = (more: string[]) => {
      if (live) setPaths((shown) => [...shown, ...more]);
    };
    const listening = backend.onOpenPaths(add);
    listening
      .then(() => backend.uiReady())
      .then(add)
      .catch((caught: unknown) => {
        const error = normaliseError(caught);
        if (live) setFailure(`${error.code}: ${error.message}`);
      });
    return () => {
      live = false;
      listening.then((stop) => stop(), () => undefined);
    };
  }, [backend]);

  return (
    <Placeholder name="App">
      {failure && <p role="alert">{failure}</p>}
      <ul aria-label={t('Files')}>
        {paths.map((path, index) => (
          <li key={`${index}:${path}`}>{path}</li>
        ))}
      </ul>
    </Placeholder>
  );
}
