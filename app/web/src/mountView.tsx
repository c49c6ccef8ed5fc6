// The rest of a window's start, loaded by the entry module beside the launch picture's first view:
// the command client, the window's label and the dictionary in parallel, then the view that belongs
// to the label.

import { lazy, StrictMode, Suspense, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { createClient, type Backend } from './backend/client';
import { ErrorBoundary } from './ErrorBoundary';
import { localiser } from './i18n';
import { routeForLabel, type Route, type ViewName } from './routes';
import { insideShell, pageApi, windowLabel } from './shell/pageApi';
import { releaseEarlyFirstView } from './viewer/earlyFirstView';
import { RegionPicker, ScreenPicker } from './views/pickers';

type LazyView = ComponentType<{ backend: Backend }>;

// Each view but the pickers is its own module, loaded only by the windows that show it.
const LAZY_VIEWS: Partial<Record<ViewName, LazyView>> = {
  App: lazy(() => import('./views/App')),
  RecordBar: lazy(() => import('./views/RecordBar')),
  LiveDraw: lazy(() => import('./views/LiveDraw')),
  CameraBubble: lazy(() => import('./views/CameraBubble')),
  LiveChrome: lazy(() => import('./views/LiveChrome')),
};

// A development build's stand-in can show one picture in the viewer alone (the "viewer" parameter);
// the embedded build has no such stage.
const ViewerStage = import.meta.env.MODE !== 'production' ? lazy(() => import('./mock/ViewerStage')) : null;

function View({ route, backend }: { route: Route; backend: Backend }) {
  if (route.view === 'ScreenPicker') return <ScreenPicker backend={backend} screenIndex={route.screenIndex ?? 0} />;
  if (route.view === 'RegionPicker') return <RegionPicker backend={backend} />;
  const Lazy = LAZY_VIEWS[route.view] as LazyView;
  return <Lazy backend={backend} />;
}

// The client, and the picture a development build's stand-in was asked to stage in the viewer alone.
async function createBackend(): Promise<{ backend: Backend; staged: string | null }> {
  const api = pageApi();
  if (insideShell() && api) return { backend: createClient(api), staged: null };
  // Only a development build brings the stand-in for a plain browser; the embedded build has none.
  if (import.meta.env.MODE !== 'production') {
    const mock = await import('./mock');
    return { backend: mock.installMock(), staged: mock.stagedPicture() };
  }
  throw new Error('not running inside Lorvane: no command client');
}

export async function mountView(): Promise<void> {
  const [{ backend, staged }, label] = await Promise.all([
    createBackend(),
    Promise.resolve(windowLabel(pageApi(), window.location.search)),
    localiser.loadDictionary().catch(() => undefined),
  ]);
  localiser.activate();

  const route = routeForLabel(label);
  const root = document.documentElement;
  if (route.recording) root.classList.add('rec-window');
  // A view that failed shows why: no first view may stay over it.
  const logError = (message: string) => {
    releaseEarlyFirstView();
    return backend.logUiError(message);
  };
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ErrorBoundary logError={logError}>
        <Suspense fallback={null}>
          {staged !== null && ViewerStage ? <ViewerStage backend={backend} path={staged} /> : <View route={route} backend={backend} />}
        </Suspense>
      </ErrorBoundary>
    </StrictMode>,
  );
  requestAnimationFrame(() => root.classList.remove('rec-dim'));
}
