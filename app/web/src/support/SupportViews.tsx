// What the support layer draws over the window: the feedback sheet, the picture bar, the update dialog
// and the About card (which stands over the sheet and makes it inert).

import { BUILD_STAMP } from './buildStamp';
import { AboutCard } from './AboutCard';
import { FeedbackSheet } from './FeedbackSheet';
import { PictureBar } from './PictureBar';
import { UpdateDialog } from './UpdateDialog';
import type { SupportLayer } from './supportLayer';
import './support.css';

export function SupportViews({ layer, version, picture, copy }: {
  layer: SupportLayer;
  version: string;
  // The window shows a picture to attach.
  picture: boolean;
  copy: (text: string) => Promise<void>;
}) {
  const { draft, mode, update } = layer;
  return (
    <>
      {mode === 'picture' && <PictureBar layer={layer} picture={picture} />}
      {mode === 'sheet' && draft && <FeedbackSheet layer={layer} draft={draft} inert={layer.about} />}
      {update && <UpdateDialog layer={layer} update={update} />}
      {layer.about && (
        <AboutCard version={version} stamp={BUILD_STAMP} copy={copy}
          onFeedback={() => layer.feedbackFromAbout()} onClose={() => layer.showAbout(false)} />
      )}
    </>
  );
}
