// The toolbar under an annotatable video: play, seek, loop and mute, and the two trim handles that cut
// the start and the end off the file once released.

import { useEffect, useRef, useState } from 'react';
import { t } from '../i18n';
import { timeText } from './timeText';
import { cutsSomething, movedEnd, movedStart, trimOffered, type TrimRange } from './trim';
import { useVideoState, VideoControls } from './VideoControls';

type Edge = 'start' | 'end';

export function VideoTransport({ video, busy, onTrim }: {
  video: HTMLVideoElement;
  busy: boolean;
  onTrim: (start: number, end: number) => void;
}) {
  const state = useVideoState(video);
  const [preview, setPreview] = useState<TrimRange | null>(null);
  const held = useRef<{ edge: Edge; range: TrimRange } | null>(null);
  const track = useRef<HTMLDivElement>(null);
  const duration = state?.duration ?? 0;
  const offered = trimOffered(duration, busy);
  // A new video starts without a trim; a trim no longer offered ends its preview unless a handle is held.
  useEffect(() => setPreview(null), [video]);
  useEffect(() => {
    if (!offered && !held.current) setPreview(null);
  }, [offered]);
  if (!state) return null;
  const range = preview ?? { start: 0, end: duration };
  const positionAt = (clientX: number) => {
    const box = track.current?.getBoundingClientRect();
    if (!box || box.width <= 0) return 0;
    return Math.min(1, Math.max(0, (clientX - box.left) / box.width)) * duration;
  };
  const handle = (edge: Edge) => (
    <span role="slider" tabIndex={-1} aria-valuemin={0} aria-valuemax={duration} aria-valuenow={range[edge]}
      className={`lv-trim-handle lv-trim-${edge}`} style={{ left: `${(range[edge] / duration) * 100}%` }}
      title={t(edge === 'start' ? 'Drag to cut the start of the video' : 'Drag to cut the end of the video')}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.currentTarget.setPointerCapture?.(e.pointerId);
        video.pause();
        held.current = { edge, range };
        setPreview(range);
      }}
      onPointerMove={(e) => {
        const hold = held.current;
        if (!hold) return;
        const at = positionAt(e.clientX);
        const next = hold.edge === 'start' ? movedStart(hold.range, at) : movedEnd(hold.range, at, duration);
        hold.range = next;
        setPreview(next);
        video.currentTime = next[hold.edge];
      }}
      onPointerUp={() => {
        const hold = held.current;
        held.current = null;
        if (!hold) return;
        if (cutsSomething(hold.range, duration)) onTrim(hold.range.start, hold.range.end);
        else setPreview(null);
      }}
      onPointerCancel={() => {
        held.current = null;
        setPreview(null);
      }} />
  );
  const trimTrack = offered && (
    <div className="lv-trim" ref={track}>
      {preview && <span className="lv-trim-cut" style={{ left: 0, width: `${(range.start / duration) * 100}%` }} />}
      {preview && <span className="lv-trim-cut" style={{ left: `${(range.end / duration) * 100}%`, right: 0 }} />}
      {handle('start')}
      {handle('end')}
    </div>
  );
  if (state.failed) return <p className="lv-video-controls lv-video-failure" role="alert">{t('This video cannot be played here.')}</p>;
  return (
    <VideoControls video={video} state={state} track={trimTrack}
      lengthText={preview ? timeText(preview.end - preview.start) : undefined}
      extra={
        <button type="button" aria-pressed={state.loop} onClick={(e) => {
          e.currentTarget.blur();
          video.loop = !video.loop;
        }}>{t('Loop')}</button>
      } />
  );
}
