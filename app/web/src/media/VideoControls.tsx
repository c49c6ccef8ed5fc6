// Play, time, seek and mute for a video element: the plain media view's toolbar and the core of the
// annotatable video's transport.

import { useEffect, useState, type ReactNode } from 'react';
import { t } from '../i18n';
import { timeText } from './timeText';

export interface VideoState {
  playing: boolean;
  time: number;
  duration: number; // 0 while unknown
  muted: boolean;
  loop: boolean;
  failed: boolean;
}

const EVENTS = ['loadedmetadata', 'durationchange', 'timeupdate', 'seeked', 'play', 'pause', 'ended', 'volumechange', 'error'] as const;

const stateOf = (video: HTMLVideoElement): VideoState => ({
  playing: !video.paused && !video.ended,
  time: video.currentTime,
  duration: Number.isFinite(video.duration) ? video.duration : 0,
  muted: video.muted,
  loop: video.loop,
  failed: Boolean(video.error),
});

export function useVideoState(video: HTMLVideoElement | null): VideoState | null {
  const [state, setState] = useState<VideoState | null>(null);
  useEffect(() => {
    if (!video) return;
    const update = () => setState(stateOf(video));
    update();
    EVENTS.forEach((e) => video.addEventListener(e, update));
    return () => EVENTS.forEach((e) => video.removeEventListener(e, update));
  }, [video]);
  return state;
}

// Buttons let go of the focus after a click, so that the window's shortcuts keep working.
const letGo = (e: React.MouseEvent<HTMLButtonElement>) => e.currentTarget.blur();

export function VideoControls({ video, state, track, lengthText, extra }: {
  video: HTMLVideoElement;
  state: VideoState;
  track?: ReactNode; // drawn over the seek slider (the trim handles)
  lengthText?: string;
  extra?: ReactNode;
}) {
  return (
    <div className="lv-video-controls" role="toolbar" aria-label={t('Video')}
      onPointerDown={(e) => e.stopPropagation()} onDoubleClick={(e) => e.stopPropagation()}>
      <button type="button" onClick={(e) => {
        letGo(e);
        if (state.playing) video.pause();
        else void video.play().catch(() => undefined);
      }}>{state.playing ? t('Pause') : t('Play')}</button>
      <span className="lv-video-time">{timeText(state.time)}</span>
      <div className="lv-video-track">
        <input type="range" aria-label={t('Seek')} min={0} max={state.duration} step={0.01} value={Math.min(state.time, state.duration)}
          onChange={(e) => { video.currentTime = Number(e.currentTarget.value); }} />
        {track}
      </div>
      <span className="lv-video-time">{lengthText ?? timeText(state.duration)}</span>
      {extra}
      <button type="button" onClick={(e) => {
        letGo(e);
        video.muted = !video.muted;
      }}>{state.muted ? t('Unmute') : t('Mute')}</button>
    </div>
  );
}
