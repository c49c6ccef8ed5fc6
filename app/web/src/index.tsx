// The entry module of every window, kept small: nothing in it runs before all it imports has loaded.
// The theme first; in the window that shows the launch picture, its first view asked for and drawn as
// soon as it arrives; and the rest of the start (the view framework, the client, the dictionary and
// the window's view) loading beside it.

import './styles/base.css';
import { routeForLabel } from './routes';
import { pageApi, windowLabel } from './shell/pageApi';
import { startTheme } from './theme';
import { paintEarlyFirstView, releaseEarlyFirstView } from './viewer/earlyFirstView';
import { askForFirstView, firstViewAsked } from './viewer/firstView';

startTheme();
const earlyLabel = windowLabel(pageApi(), window.location.search);
// Asked for before anything else has loaded: the core made it while the page's process started.
if (earlyLabel === 'main') {
  askForFirstView();
  void firstViewAsked()?.then((view) => {
    if (view) paintEarlyFirstView(view);
  });
}
// A document window's view starts loading now, beside the rest of the start, rather than after it.
if (routeForLabel(earlyLabel).view === 'App') void import('./views/App');

import('./mountView').then(({ mountView }) => mountView()).catch((error: unknown) => {
  // Without a client or a label no view can run: the window stays empty.
  releaseEarlyFirstView();
  console.error(error);
});
