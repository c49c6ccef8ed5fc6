// The recording bar's state and actions, apart from its view: the sources of the take, the live tool
// and style, drawing on or off, the camera's selection and full screen, and the studio channels over
// which the bar keeps the other recording windows in step.

import type { Backend } from '../backend/client';
import type { Json } from '../backend/records';
import type { Annotation } from '../annotate/geometry/types';
import { isReadableAnnotation } from '../annotate/editor/clipboard';
import { readToolStyle, SIZE_KEYS, writeToolStyle, type SizeKey, type ToolId, type ToolStyle } from '../annotate/editor/style';
import { readAudioInputs, type AudioInput } from './devices';
import { activeItem, keyChoice, type LiveItem } from './liveTools';
import {
  LIVE_EMOJI, readStored, RECORD_AUDIO, RECORD_CAMERA, RECORD_CAMERA_DEVICE, RECORD_MIC_DEVICE, RECORD_POINTER,
  RECORD_SYSTEM_AUDIO, writeStored, type Pointer,
} from './recordStore';
import type { Box } from './bubbleGeometry';
import { CAMERA, CHROME, DRAW, send } from './studio';

export type BarCalls = Pick<
  Backend,
  | 'studioInfo' | 'studioDraw' | 'studioAudio' | 'studioSystemAudio' | 'studioAudioInput' | 'studioAudioInputs'
  | 'studioCamera' | 'studioPointer' | 'emitTo' | 'listenHere'
>;

export interface Sources {
  audio: boolean;
  canAudio: boolean;
  micDevice: string | null;
  systemAudio: boolean;
  canSystemAudio: boolean;
  camera: boolean;
  cameraDevice: string | null;
  pointer: Pointer;
  canHidePointer: boolean;
  // The recorded area in screen points.
  area: Box | null;
}

export interface BarKey {
  key: string;
  mod: boolean;
  shift: boolean;
  alt: boolean;
  fromOverlay: boolean;
}

export interface LiveSelection {
  item: Annotation;
  size: SizeKey;
}

const POINTERS: readonly Pointer[] = ['normal', 'big', 'hidden'];

function readArea(value: unknown): Box | null {
  const a = value as Record<string, unknown> | null;
  if (typeof a !== 'object' || a === null) return null;
  const ok = ['x', 'y', 'w', 'h'].every((k) => typeof a[k] === 'number' && Number.isFinite(a[k]));
  return ok ? { x: a.x as number, y: a.y as number, w: a.w as number, h: a.h as number } : null;
}

function readSelection(value: unknown): LiveSelection | null {
  const v = value as Record<string, unknown> | null;
  if (typeof v !== 'object' || v === null || !isReadableAnnotation(v.item)) return null;
  return SIZE_KEYS.includes(v.size as SizeKey) ? { item: v.item as Annotation, size: v.size as SizeKey } : null;
}

export const nextSize = (size: SizeKey): SizeKey => SIZE_KEYS[(SIZE_KEYS.indexOf(size) + 1) % SIZE_KEYS.length];

export class BarModel {
  sources: Sources = {
    audio: readStored(RECORD_AUDIO),
    canAudio: false,
    micDevice: readStored(RECORD_MIC_DEVICE),
    systemAudio: readStored(RECORD_SYSTEM_AUDIO),
    canSystemAudio: false,
    camera: readStored(RECORD_CAMERA),
    cameraDevice: readStored(RECORD_CAMERA_DEVICE),
    pointer: 'normal',
    canHidePointer: false,
    area: null,
  };
  tool: ToolId = 'pen';
  style: ToolStyle = readToolStyle();
  emoji: string = readStored(LIVE_EMOJI);
  drawing = false;
  cameraSelected = false;
  cameraFull = false;
  selection: LiveSelection | null = null;
  private fullPending = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: BarCalls, private readonly togglePause: () => void) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }

  // Takes the take's sources from the core, listens to the other windows, then tells them the bar's
  // state. The answer stops the listening.
  async start(): Promise<() => void> {
    this.takeInfo(await this.calls.studioInfo().catch(() => null));
    const on = <P>(event: string, take: (payload: P) => void) => this.calls.listenHere<P>(event, take);
    const stops = await Promise.all([
      on<{ label?: unknown } | null>('studio-hello', (p) => this.hello(p?.label)),
      on('studio-camera-pick', () => this.setCameraSelected(!this.cameraSelected)),
      on('studio-draw-off', () => this.setDrawing(false)),
      on<{ fullscreen?: unknown } | null>('studio-camera-state', (p) => this.cameraStateChanged(p?.fullscreen === true)),
      on<Partial<BarKey> | null>('studio-key', (p) => void this.key({
        key: String(p?.key ?? ''), mod: p?.mod === true, shift: p?.shift === true, alt: p?.alt === true, fromOverlay: true,
      })),
      on('studio-selection', (p) => this.selectionChanged(readSelection(p))),
      on('studio-toggle-draw', () => void this.key({ key: 'd', mod: false, shift: false, alt: false, fromOverlay: true })),
    ]);
    this.sendStyle(DRAW);
    this.sendStyle(CAMERA);
    this.sendDrawing(DRAW);
    this.sendDrawing(CHROME);
    return () => stops.forEach((stop) => stop());
  }

  private takeInfo(answer: Json | null): void {
    if (typeof answer !== 'object' || answer === null || Array.isArray(answer)) return;
    const s = this.sources;
    const flag = (key: string, fallback: boolean) => (typeof answer[key] === 'boolean' ? (answer[key] as boolean) : fallback);
    s.camera = flag('camera', s.camera);
    s.audio = flag('audio', s.audio);
    s.canAudio = flag('canAudio', false) || s.audio;
    s.micDevice = typeof answer.micDevice === 'string' && answer.micDevice !== '' ? answer.micDevice : null;
    s.systemAudio = flag('systemAudio', s.systemAudio);
    s.canSystemAudio = flag('canSystemAudio', false) || s.systemAudio;
    s.pointer = POINTERS.includes(answer.pointer as Pointer) ? (answer.pointer as Pointer) : 'normal';
    s.canHidePointer = flag('canHidePointer', false);
    s.area = readArea(answer.area);
    this.changed();
  }

  private stylePayload(): Json {
    return { tool: this.tool, style: this.style as unknown as Json, emoji: this.emoji };
  }

  private sendStyle(label: string): void {
    send(this.calls, label, 'studio-style', this.stylePayload());
  }

  private sendDrawing(label: string): void {
    send(this.calls, label, 'studio-draw', { on: this.drawing });
  }

  hello(label: unknown): void {
    if (label !== DRAW && label !== CHROME && label !== CAMERA) return;
    this.sendStyle(label);
    if (label === DRAW || label === CHROME) this.sendDrawing(label);
    if (label === CAMERA || label === CHROME) send(this.calls, CAMERA, 'studio-camera-selected', { on: this.cameraSelected });
    if (label === CAMERA && this.fullPending) {
      this.fullPending = false;
      send(this.calls, CAMERA, 'studio-cmd', { cmd: 'fullscreen' });
    }
  }

  setToolStyle(tool: ToolId, style: ToolStyle): void {
    this.tool = tool;
    this.style = style;
    writeToolStyle(style);
    this.sendStyle(DRAW);
    if (this.cameraSelected) this.sendStyle(CAMERA);
    this.changed();
  }

  setDrawing(on: boolean): void {
    this.drawing = on;
    this.calls.studioDraw(on).catch(() => undefined);
    if (on) this.sendStyle(DRAW);
    this.sendDrawing(DRAW);
    this.sendDrawing(CHROME);
    if (!on) this.selection = null;
    this.changed();
  }

  setCameraSelected(on: boolean): void {
    if (on === this.cameraSelected) return;
    this.cameraSelected = on;
    if (on) this.sendStyle(CAMERA);
    send(this.calls, CAMERA, 'studio-camera-selected', { on });
    this.changed();
  }

  // The item the live tool and style show as active, if any.
  get active(): LiveItem | null {
    return activeItem(this.tool, this.style);
  }

  // A live tool from the bar: a second click on the active tool while drawing gives the screen back.
  pick(item: LiveItem): void {
    if (this.drawing && !this.cameraSelected && this.active?.id === item.id) {
      this.setDrawing(false);
      return;
    }
    this.choose(item.tool, { ...this.style, ...item.patch });
  }

  // A choice from a "More choices" panel or the emoji picker, which always draws.
  pickFromPanel(item: LiveItem, emoji?: string): void {
    if (emoji !== undefined && emoji !== this.emoji) {
      this.emoji = emoji;
      writeStored(LIVE_EMOJI, emoji);
    }
    this.choose(item.tool, { ...this.style, ...item.patch });
  }

  private choose(tool: ToolId, style: ToolStyle): void {
    this.setCameraSelected(false);
    this.setToolStyle(tool, style);
    this.setDrawing(true);
  }

  setColour(color: ToolStyle['color']): void {
    this.setToolStyle(this.tool, { ...this.style, color });
  }

  // The size of the overlay's selected annotation when there is one, else the style's.
  get shownSize(): SizeKey {
    return this.selection?.size ?? this.style.size;
  }

  cycleSize(): void {
    const size = nextSize(this.shownSize);
    if (this.selection) this.selection = { ...this.selection, size };
    this.setToolStyle(this.tool, { ...this.style, size });
  }

  command(cmd: 'undo' | 'redo' | 'clear'): void {
    send(this.calls, DRAW, 'studio-cmd', { cmd });
  }

  private selectionChanged(selection: LiveSelection | null): void {
    this.selection = selection;
    this.changed();
  }

  private cameraStateChanged(full: boolean): void {
    this.cameraFull = full;
    this.changed();
  }

  // --- sources

  private toggle(flag: 'audio' | 'systemAudio', on: boolean, key: typeof RECORD_AUDIO, call: (on: boolean) => Promise<void>): void {
    this.sources[flag] = on;
    writeStored(key, on);
    this.changed();
    call(on).catch(() => {
      this.sources[flag] = !on;
      writeStored(key, !on);
      this.changed();
    });
  }

  setMicrophone(on: boolean): void {
    this.toggle('audio', on, RECORD_AUDIO, (v) => this.calls.studioAudio(v));
  }

  setSounds(on: boolean): void {
    this.toggle('systemAudio', on, RECORD_SYSTEM_AUDIO, (v) => this.calls.studioSystemAudio(v));
  }

  chooseMicrophone(id: string | null): void {
    this.sources.micDevice = id;
    writeStored(RECORD_MIC_DEVICE, id);
    this.calls.studioAudioInput(id).catch(() => undefined);
    if (!this.sources.audio) this.setMicrophone(true);
    this.changed();
  }

  // A failing list offers only the system default.
  async microphones(): Promise<AudioInput[]> {
    return readAudioInputs(await this.calls.studioAudioInputs().catch(() => []));
  }

  setCamera(on: boolean): void {
    this.sources.camera = on;
    writeStored(RECORD_CAMERA, on);
    if (!on) {
      this.cameraFull = false;
      this.fullPending = false;
      this.setCameraSelected(false);
    }
    if (on && this.sources.canAudio && !this.sources.audio) this.setMicrophone(true);
    this.changed();
    this.calls.studioCamera(on).catch(() => {
      this.sources.camera = !on;
      writeStored(RECORD_CAMERA, !on);
      this.changed();
    });
  }

  chooseCamera(id: string | null): void {
    this.sources.cameraDevice = id;
    writeStored(RECORD_CAMERA_DEVICE, id);
    if (this.sources.camera) send(this.calls, CAMERA, 'studio-camera-device', { id });
    else this.setCamera(true);
    this.changed();
  }

  // With the camera off, the bubble opens and goes full screen once it says hello.
  toggleFullScreen(): void {
    if (this.sources.camera) {
      send(this.calls, CAMERA, 'studio-cmd', { cmd: 'fullscreen' });
      return;
    }
    this.fullPending = true;
    this.setCamera(true);
  }

  setPointer(pointer: Pointer): void {
    const before = this.sources.pointer;
    this.sources.pointer = pointer;
    writeStored(RECORD_POINTER, pointer);
    this.changed();
    this.calls.studioPointer(pointer).catch(() => {
      this.sources.pointer = before;
      writeStored(RECORD_POINTER, before);
      this.changed();
    });
  }

  // --- keys: true when the key was the bar's

  key(k: BarKey): boolean {
    const key = k.key.toLowerCase();
    if (k.mod && !k.alt && key === 'z') {
      this.command(k.shift ? 'redo' : 'undo');
      return true;
    }
    if (k.mod || k.alt) return false;
    if (key === 'd') {
      const on = !this.drawing;
      if (on) this.setCameraSelected(false);
      this.setDrawing(on);
      return true;
    }
    if (key === ' ') {
      if (k.fromOverlay) return false;
      this.togglePause();
      return true;
    }
    const choice = keyChoice(key, this.style);
    if (!choice) return false;
    this.choose(choice.tool, choice.style);
    return true;
  }
}
