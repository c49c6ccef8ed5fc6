// The moving media under the annotations of an annotatable picture, placed and sized like the picture:
// an animation drawn from its frame player (the file itself until the player has loaded), or a video
// element handed to the transport.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import type { View, Viewport } from '../viewer/viewMath';
import type { AnimationPlayer } from './animationPlayer';
import type { MediaWindow } from './mediaWindow';
import { isVideo } from './mediaKinds';

export function underlayBox(view: View, viewport: Viewport, picture: { width: number; height: number }) {
  return {
    left: viewport.width / 2 - view.cx * view.scale,
    top: viewport.height / 2 - view.cy * view.scale,
    width: picture.width * view.scale,
    height: picture.height * view.scale,
  };
}

// Each frame is drawn when the player moves on, straight from its listener: a render of the view in
// between would show every frame late by as much as the page took to render.
function AnimationFrames({ player, url }: { player: AnimationPlayer; url: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const loaded = useSyncExternalStore((l) => player.subscribe(l), () => player.info !== null);
  useEffect(() => {
    const context = canvas.current?.getContext('2d');
    if (!loaded || !context) return;
    const draw = () => {
      const bitmap = player.info ? player.bitmap(player.index) : undefined;
      if (!bitmap || !player.info) return;
      context.clearRect(0, 0, player.info.frameWidth, player.info.frameHeight);
      context.drawImage(bitmap, 0, 0);
    };
    draw();
    return player.subscribe(draw);
  }, [player, loaded]);
  if (!player.info) return <img className="lv-media-underlay-fill" src={url} alt="" draggable={false} />;
  return <canvas ref={canvas} className="lv-media-underlay-fill" width={player.info.frameWidth} height={player.info.frameHeight} />;
}

export function MediaUnderlay({ media, path, view, viewport, picture, onVideo }: {
  media: MediaWindow;
  path: string;
  view: View;
  viewport: Viewport;
  picture: { width: number; height: number };
  onVideo: (video: HTMLVideoElement | null) => void;
}) {
  const info = media.infoOf(path);
  if (!info) return null;
  const player = media.players.get(path);
  return (
    <div className="lv-media-underlay" style={underlayBox(view, viewport, picture)} data-view="MediaUnderlay">
      {isVideo(info) ? (
        <video key={info.url} ref={onVideo} className="lv-media-underlay-fill lv-media-video" src={`${info.url}#t=0.001`}
          preload="auto" playsInline draggable={false} />
      ) : player ? (
        <AnimationFrames player={player} url={info.url} />
      ) : (
        <img className="lv-media-underlay-fill" src={info.url} alt="" draggable={false} />
      )}
    </div>
  );
}
