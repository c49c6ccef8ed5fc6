// The plain media view: the whole stage for one media file the editor cannot annotate, shown at fit
// size under its display transform; a video plays muted in a loop with its own controls.

import { useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { t } from '../i18n';
import { isVideo } from './mediaKinds';
import { cssTransform, turnedSize } from './mediaTransform';
import type { MediaWindow } from './mediaWindow';
import { useVideoState, VideoControls } from './VideoControls';
import './media.css';

const MARGIN = 16;
const CONTROLS = 44;

export function fitScale(stage: { width: number; height: number }, natural: { width: number; height: number }, controls: number): number {
  return Math.max(0, Math.min((stage.width - 2 * MARGIN) / natural.width, (stage.height - 2 * MARGIN - controls) / natural.height, 1));
}

export function PlainMediaView({ media }: { media: MediaWindow }) {
  const plain = useSyncExternalStore((l) => media.subscribe(l), () => media.plain);
  const box = useRef<HTMLDivElement>(null);
  const [stage, setStage] = useState({ width: 0, height: 0 });
  const [video, setVideo] = useState<HTMLVideoElement | null>(null);
  const state = useVideoState(video);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setStage({ width: element.clientWidth, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  if (!plain) return null;
  const videoKind = isVideo(plain.info);
  const natural = plain.natural;
  const turned = natural && turnedSize(natural, plain.display.transform);
  const scale = turned ? fitScale(stage, turned, videoKind ? CONTROLS : 0) : 0;
  const style = natural ? {
    width: natural.width * scale,
    height: natural.height * scale,
    transform: cssTransform(plain.display),
  } : { visibility: 'hidden' as const };
  return (
    <div className="lv-plain-media" ref={box} data-view="PlainMedia">
      <div className="lv-plain-media-stage" style={{ bottom: videoKind ? CONTROLS : 0 }}>
        {videoKind ? (
          <video key={plain.info.url} ref={setVideo} src={plain.info.url} className="lv-plain-media-item" style={style}
            autoPlay loop muted playsInline
            onLoadedMetadata={(e) => media.setNaturalSize(e.currentTarget.videoWidth, e.currentTarget.videoHeight)} />
        ) : (
          <img key={plain.info.url} src={plain.info.url} alt={String(plain.info.fileName ?? '')} className="lv-plain-media-item" style={style}
            onLoad={(e) => media.setNaturalSize(e.currentTarget.naturalWidth, e.currentTarget.naturalHeight)} />
        )}
      </div>
      {videoKind && state?.failed && (
        <p className="lv-plain-media-failure" role="alert">{t('This video cannot be played here.')}</p>
      )}
      {videoKind && video && state && <VideoControls video={video} state={state} />}
    </div>
  );
}
