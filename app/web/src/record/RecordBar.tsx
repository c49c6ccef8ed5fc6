// The recording bar: the take's controls and sources on the first row, live drawing on the second,
// and the panels for more tools, the emoji and the devices under (or over) it.

import { useEffect, useLayoutEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import {
  ArrowUpRight, ChevronDown, Circle, Eraser, Highlighter, Maximize2, Mic, Minimize2, Minus, MousePointerClick, Pause,
  Pen, Play, RectangleHorizontal, Smile, Square, Type, Undo2, Video, Volume2, X, EyeOff, ListOrdered,
} from 'lucide-react';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import { COLOURS, SIZE_NAMES } from '../annotate/editor/style';
import type { Color } from '../annotate/geometry/types';
import { emojiById } from '../annotate/palette/emojiCatalogue';
import { ON_MAC } from '../commands/shortcutText';
import { shortcutHintsShown } from '../documents/advancedMode';
import { sizeContext } from '../main/sizeGlyphs';
import { TitleBarDrag, isEmptyPart } from '../main/titleBarDrag';
import { BarModel } from './barModel';
import { BarWindow } from './barWindow';
import { cameraChoices, videoInputs, type AudioInput } from './devices';
import { EmojiPicker } from './EmojiPicker';
import { keyOfTool, LIVE_GROUPS, offersMore, shownItem, type LiveGroup } from './liveTools';
import { CAMERA_DEVICES, readStored, type CameraDevice, type Pointer } from './recordStore';
import { recordTimeText } from './recordingState';
import { useRecording } from './useRecording';
import './record.css';
import { tKey } from '../i18n/tKey';

const DRAW_SHORTCUT = ON_MAC ? '⌥⇧⌘D' : 'Ctrl+Alt+Shift+D';
const LIVE_COLOURS = COLOURS.filter((c) => ['Pink', 'Red', 'Orange', 'Yellow', 'Green', 'Blue', 'White'].includes(c.name));
const POINTER_CHOICES: readonly { id: Pointer; label: string }[] = [
  { id: 'normal', label: tKey('Normal') }, { id: 'big', label: tKey('Big') }, { id: 'hidden', label: tKey('Hidden') },
];

const ICONS: Readonly<Record<string, ReactNode>> = {
  arrow: <ArrowUpRight />, roundRect: <RectangleHorizontal />, ellipse: <Circle />, line: <Minus />, pen: <Pen />,
  highlighter: <Highlighter />, text: <Type />, marker: <ListOrdered />, redact: <EyeOff />, emoji: <Smile />,
};

type Panel = { kind: 'group'; group: LiveGroup } | { kind: 'microphone'; inputs: AudioInput[] } | { kind: 'camera'; devices: CameraDevice[] };

const sameColour = (a: Color, b: Color) => a.r === b.r && a.g === b.g && a.b === b.b && a.a === b.a;
const inTextField = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.closest('input, textarea, select') !== null || target.isContentEditable);
const withKey = (title: string, key: string) => `${title} (${key})`;

function MenuPanel({ items, onPick }: { items: readonly ({ id: string | null; label: string; checked: boolean } | 'separator' | { note: string })[]; onPick: (id: string | null) => void }) {
  return (
    <div role="menu" className="lv-rec-menu">
      {items.map((item, i) => {
        if (item === 'separator') return <hr key={i} role="separator" />;
        if ('note' in item) return <div key={i} role="menuitem" aria-disabled="true" className="lv-rec-note">{item.note}</div>;
        return (
          <button key={i} type="button" role="menuitemcheckbox" aria-checked={item.checked} onClick={() => onPick(item.id)}>{item.label}</button>
        );
      })}
    </div>
  );
}

export default function RecordBar({ backend }: { backend: Backend }) {
  const recording = useRecording(backend);
  const [bar] = useState(() => new BarModel(backend, () => recording.togglePause()));
  const [win] = useState(() => new BarWindow(backend, () => bar.sources.area));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [panel, setPanel] = useState<{ panel: Panel; left: number; above: boolean | null } | null>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const [drag] = useState(() => new TitleBarDrag(() => {
    win.movedByUser();
    void backend.startWindowDrag().catch(() => undefined);
  }));

  useEffect(() => {
    const unsubscribe = bar.subscribe(redraw);
    let stop: (() => void) | undefined;
    let live = true;
    bar.start().then((s) => (live ? (stop = s) : s()), () => undefined);
    return () => {
      live = false;
      unsubscribe();
      stop?.();
    };
  }, [bar]);

  // The window follows the bar's own size; a panel's room is added while it is open.
  const stopping = recording.phase === 'stopping';
  useEffect(() => {
    const element = barRef.current;
    if (!element) return;
    const observer = new ResizeObserver(() => {
      const box = element.getBoundingClientRect();
      void win.contentSize(box.width, box.height);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [win, stopping]);

  const closePanel = () => {
    if (!panel) return;
    setPanel(null);
    void win.closePanel();
  };
  const openPanel = (next: Panel, button: HTMLElement) => {
    setPanel({ panel: next, left: Math.max(0, button.getBoundingClientRect().left - 6), above: null });
  };
  useLayoutEffect(() => {
    if (!panel || panel.above !== null || !panelRef.current) return;
    const box = panelRef.current.getBoundingClientRect();
    void win.openPanel(panel.left + box.width, box.height).then((above) => setPanel((p) => (p && p.above === null ? { ...p, above } : p)));
  }, [panel, win]);

  const keyDown = (e: KeyboardEvent) => {
    if (e.repeat || inTextField(e.target)) {
      if (e.key === 'Escape' && panel) closePanel();
      return;
    }
    if (e.key === 'Escape' && panel) {
      closePanel();
      e.preventDefault();
      return;
    }
    if (bar.key({ key: e.key, mod: e.metaKey || e.ctrlKey, shift: e.shiftKey, alt: e.altKey, fromOverlay: false })) e.preventDefault();
  };
  const keyRef = useRef(keyDown);
  keyRef.current = keyDown;
  const closeRef = useRef(closePanel);
  closeRef.current = closePanel;
  useEffect(() => {
    const key = (e: KeyboardEvent) => keyRef.current(e);
    const blur = () => closeRef.current();
    window.addEventListener('keydown', key);
    window.addEventListener('blur', blur);
    return () => {
      window.removeEventListener('keydown', key);
      window.removeEventListener('blur', blur);
    };
  }, []);

  const phase = recording.phase;
  if (phase === 'stopping') {
    return (
      <div ref={barRef} className="lv-rec-bar lv-rec-stopping" data-view="RecordBar">
        <span className="lv-spinner" aria-hidden="true" />
        <span role="status">{t('Stopping recording…')}</span>
      </div>
    );
  }

  const hints = shortcutHintsShown();
  const hinted = (title: string, key: string) => (hints ? withKey(title, key) : title);
  const s = bar.sources;
  const paused = phase === 'paused' || phase === 'pausing';
  const drawingTools = bar.drawing && !bar.cameraSelected;
  const active = bar.active;
  const pauseLabel = phase === 'recording' || phase === 'resuming' ? tKey('Pause') : recording.seconds === 0 ? tKey('Record') : tKey('Resume');
  const sized = sizeContext(bar.selection?.item ?? null, { tool: bar.tool, shape: bar.style.shape, pen: bar.style.pen });
  const emojiName = emojiById(bar.emoji)?.name ?? '';

  const pressOutside = (e: React.PointerEvent) => {
    const target = e.target as Element;
    if (panel && !target.closest('.lv-rec-panel, [aria-haspopup]')) closePanel();
    if (drag.press(e.button, e.screenX, e.screenY, isEmptyPart(e.target) && target.closest('.lv-rec-panel') === null)) {
      (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
    }
  };

  const groupButton = (group: LiveGroup) => {
    const item = shownItem(group, bar.tool, bar.style);
    const key = keyOfTool(item.tool);
    const title = group.id === 'emoji' ? `${t('Emoji')}: ${t(emojiName)}` : key ? withKey(t(item.label), key.toUpperCase()) : t(item.label);
    const on = drawingTools && active?.id === item.id;
    return (
      <span key={group.id} className="lv-rec-group">
        <button type="button" className="lv-rec-tool" aria-pressed={on} title={title} aria-label={title} onClick={() => bar.pick(item)}>
          {group.id === 'emoji' ? <span className="lv-rec-emoji-face">{emojiById(bar.emoji)?.char}</span> : ICONS[item.id]}
        </button>
        {offersMore(group) && (
          <button type="button" className="lv-rec-more" title={t('More choices')} aria-label={t('More choices')} aria-haspopup="menu"
            aria-expanded={panel?.panel.kind === 'group' && panel.panel.group.id === group.id}
            onClick={(e) => (panel ? closePanel() : openPanel({ kind: 'group', group }, e.currentTarget))}><ChevronDown /></button>
        )}
      </span>
    );
  };

  const panelBody = (p: Panel) => {
    if (p.kind === 'microphone') {
      const listed = p.inputs.some((i) => i.id === s.micDevice);
      return (
        <MenuPanel onPick={(id) => { closePanel(); bar.chooseMicrophone(id); }} items={[
          { id: null, label: t('System default'), checked: !listed }, 'separator',
          ...p.inputs.map((i) => ({ id: i.id, label: i.name, checked: i.id === s.micDevice })),
        ]} />
      );
    }
    if (p.kind === 'camera') {
      return (
        <MenuPanel onPick={(id) => { closePanel(); bar.chooseCamera(id); }} items={[
          { id: null, label: t('Default camera'), checked: !p.devices.some((d) => d.id === s.cameraDevice) }, 'separator',
          ...(p.devices.length
            ? p.devices.map((d) => ({ id: d.id, label: d.label, checked: d.id === s.cameraDevice }))
            : ['separator' as const, { note: t('Turn the camera on once to see the others') }]),
        ]} />
      );
    }
    if (p.group.id === 'emoji') {
      return <EmojiPicker current={bar.emoji} onPick={(id) => { closePanel(); bar.pickFromPanel(p.group.items[0], id); }} />;
    }
    return (
      <div role="menu" className="lv-rec-menu">
        {p.group.items.map((item) => (
          <button key={item.id} type="button" role="menuitem" onClick={() => { closePanel(); bar.pickFromPanel(item); }}>
            {ICONS[item.id]}<span>{t(item.label)}</span>
          </button>
        ))}
      </div>
    );
  };

  const openMicrophones = async (button: HTMLElement) => openPanel({ kind: 'microphone', inputs: await bar.microphones() }, button);
  const openCameras = async (button: HTMLElement) =>
    openPanel({ kind: 'camera', devices: cameraChoices(await videoInputs(), readStored(CAMERA_DEVICES)) }, button);

  return (
    <div className="lv-rec-bar-window" data-view="RecordBar" onPointerDown={pressOutside}
      onPointerMove={(e) => drag.move(e.screenX, e.screenY, (e.buttons & 1) === 1)} onPointerUp={() => drag.release()}>
      <div ref={barRef} role="toolbar" aria-label={t('Recording')}
        className={`lv-rec-bar${paused ? ' lv-rec-paused' : ''}${bar.drawing ? ' lv-rec-drawing' : ''}`}
        style={panel?.above && panelRef.current ? { marginTop: panelRef.current.getBoundingClientRect().height + 8 } : undefined}>
        <div className="lv-rec-row">
          <button type="button" title={t('Discard the recording')} aria-label={t('Discard the recording')} onClick={() => recording.discard()}><X /></button>
          {s.canAudio && (
            <span className="lv-rec-group">
              <button type="button" aria-pressed={s.audio} title={t('Microphone')} aria-label={t('Microphone')} onClick={() => bar.setMicrophone(!s.audio)}><Mic /></button>
              <button type="button" className="lv-rec-more" title={t('Choose the microphone')} aria-label={t('Choose the microphone')} aria-haspopup="menu"
                onClick={(e) => (panel ? closePanel() : void openMicrophones(e.currentTarget))}><ChevronDown /></button>
            </span>
          )}
          {s.canSystemAudio && (
            <button type="button" aria-pressed={s.systemAudio} title={t('Sounds: what this computer plays')} aria-label={t('Sounds')}
              onClick={() => bar.setSounds(!s.systemAudio)}><Volume2 /><span>{t('Sounds')}</span></button>
          )}
          <span className="lv-rec-group">
            <button type="button" aria-pressed={s.camera} aria-label={t('Camera')}
              title={bar.cameraSelected ? t('Camera selected: the colours and the size change its border') : t('Camera')}
              className={bar.cameraSelected ? 'lv-rec-selected' : undefined} onClick={() => bar.setCamera(!s.camera)}><Video /></button>
            <button type="button" className="lv-rec-more" title={t('Choose the camera')} aria-label={t('Choose the camera')} aria-haspopup="menu"
              onClick={(e) => (panel ? closePanel() : void openCameras(e.currentTarget))}><ChevronDown /></button>
          </span>
          <button type="button" aria-pressed={s.camera && bar.cameraFull} title={bar.cameraFull ? t('Exit fullscreen') : t('Fullscreen')}
            aria-label={bar.cameraFull ? t('Exit fullscreen') : t('Fullscreen')} onClick={() => bar.toggleFullScreen()}>
            {bar.cameraFull ? <Minimize2 /> : <Maximize2 />}
          </button>
          <span className="lv-rec-spacer" />
          <span className="lv-rec-dot" aria-hidden="true" />
          <span className="lv-rec-time" title={paused ? t('Paused') : t('Recording')}>{recordTimeText(recording.seconds)}</span>
          {recording.canPause && (
            <button type="button" className="lv-rec-pause" aria-label={t(pauseLabel)} title={withKey(t(pauseLabel), t('Space'))}
              onClick={() => recording.togglePause()}>{pauseLabel === 'Pause' ? <Pause /> : <Play />}<span>{t(pauseLabel)}</span></button>
          )}
          <button type="button" className="lv-rec-stop" aria-label={t('Stop')} title={t('Stop')} onClick={() => recording.stop()}><Square /><span>{t('Stop')}</span></button>
        </div>
        <div className="lv-rec-row" role="group" aria-label={t('Draw')}>
          <span className="lv-rec-modes">
            <button type="button" aria-pressed={bar.drawing} title={`${t('Annotate')} (D, ${DRAW_SHORTCUT})`}
              onClick={() => !bar.drawing && bar.key({ key: 'd', mod: false, shift: false, alt: false, fromOverlay: false })}><Pen /><span>{t('Annotate')}</span></button>
            <button type="button" aria-pressed={!bar.drawing} title={`${t('Use apps')} (Esc, ${DRAW_SHORTCUT})`}
              onClick={() => bar.drawing && bar.setDrawing(false)}><MousePointerClick /><span>{t('Use apps')}</span></button>
          </span>
          <span className={`lv-rec-tools${drawingTools ? '' : ' lv-rec-dimmed'}`}>
            {LIVE_GROUPS.map(groupButton)}
            {LIVE_COLOURS.map((c) => (
              <button key={c.name} type="button" className="lv-rec-swatch" title={t(c.name)} aria-label={t(c.name)} aria-pressed={sameColour(c.color, bar.style.color)}
                style={{ ['--swatch' as string]: `rgb(${c.color.r} ${c.color.g} ${c.color.b})` }} onClick={() => bar.setColour(c.color)} />
            ))}
          </span>
          <button type="button" className="lv-rec-size" title={t(sized?.label ?? 'Size')} aria-label={t(sized?.label ?? 'Size')}
            disabled={!sized && !bar.cameraSelected} onClick={() => bar.cycleSize()}>{t(SIZE_NAMES[bar.shownSize])}</button>
          <span className={`lv-rec-tools${drawingTools ? '' : ' lv-rec-dimmed'}`}>
            <button type="button" title={hinted(t('Undo'), ON_MAC ? '⌘Z' : 'Ctrl+Z')} aria-label={t('Undo')} onClick={() => bar.command('undo')}><Undo2 /></button>
            <button type="button" title={t('Clear')} aria-label={t('Clear')} onClick={() => bar.command('clear')}><Eraser /></button>
          </span>
          {s.canHidePointer && (
            <select aria-label={t('Pointer in the video')} title={t('Pointer in the video')} value={s.pointer}
              onChange={(e) => bar.setPointer(e.target.value as Pointer)}>
              {POINTER_CHOICES.map((p) => <option key={p.id} value={p.id}>{t(p.label)}</option>)}
            </select>
          )}
        </div>
      </div>
      {panel && (
        <div ref={panelRef} className="lv-rec-panel" style={{ left: panel.left, ...(panel.above ? { top: 0 } : { top: (barRef.current?.offsetHeight ?? 0) + 8 }) }}>
          {panelBody(panel.panel)}
        </div>
      )}
    </div>
  );
}

