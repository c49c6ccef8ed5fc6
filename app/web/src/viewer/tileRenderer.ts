// Draws a picture's pyramid with WebGL2: the visible tiles of the coarsest level first and of finer
// levels over them, each a textured quad, so a missing tile shows the coarser level beneath. Tiles
// are fetched by the loader and kept by the cache; a lost context is waited out and rebuilt.

import { adjustUniforms, effectiveAdjustment, sameAdjustment, type Adjustment } from './adjust';
import { TileTextureCache } from './tileCache';
import { buildTilePrograms, freeTilePrograms, primeTilePrograms, type TilePrograms } from './tileProgram';
import { TileLoader, type Timers } from './tileLoader';
import { paperBands } from './paper';
import { levelFor, tileDimensions, visibleTiles, wantedTiles, type TiledPicture, type WantedTile } from './tiles';
import type { Area, View, Viewport } from './viewMath';

export interface RendererHooks {
  fetchTile(docId: number, level: number, col: number, row: number, signal: AbortSignal): Promise<Uint8Array>;
  // A new frame is needed (the adjustment changed, the context came back).
  onInvalidate(): void;
  onTileUploaded(): void;
  onError(message: string): void;
}

export interface DrawFigures {
  cpuMs: number;
  level: number;
  drawn: number;
  // Every visible tile of the drawn level was drawn.
  complete: boolean;
  loaded: number;
  inflight: number;
  pending: number;
  gpuBytes: number;
}

export interface RenderStats {
  rendererString: string;
  frames: number;
  drawP95Ms: number;
  tilesLoaded: number;
  tilesFailed: number;
  idle: boolean;
}

export interface Rgba {
  r: number;
  g: number;
  b: number;
  a: number;
}

export type CreatedRenderer = { ok: true; renderer: TileRenderer } | { ok: false; reason: string };

const DRAW_TIMES_KEPT = 500;
const DEFAULT_BG: [number, number, number] = [0.576, 0.576, 0.588];
// How far a sample's colour may stray from the background and still count as background.
const BACKGROUND_TOLERANCE = 2;
const TRANSPARENT_ALPHA = 8;
const NO_FIGURES: DrawFigures = { cpuMs: 0, level: 0, drawn: 0, complete: false, loaded: 0, inflight: 0, pending: 0, gpuBytes: 0 };

// How far the tiles of the level a view needs have come: all present, some still on their way, or some
// missing for good (failed, or waiting to be tried again).
export type Coverage = 'whole' | 'coming' | 'short';

function percentile95(values: readonly number[]): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(0.95 * sorted.length) - 1)];
}

export function createTileRenderer(canvas: HTMLCanvasElement, hooks: RendererHooks, timers?: Timers): CreatedRenderer {
  const gl = canvas.getContext('webgl2', {
    antialias: false, alpha: true, premultipliedAlpha: true, powerPreference: 'high-performance',
  });
  if (!gl) return { ok: false, reason: 'WebGL2 is not available' };
  const built = buildTilePrograms(gl);
  if (!built.ok) return built;
  primeTilePrograms(gl, built.programs);
  return { ok: true, renderer: new TileRenderer(canvas, gl, built.programs, hooks, timers) };
}

export class TileRenderer {
  private readonly cache: TileTextureCache<WebGLTexture>;
  private readonly loader: TileLoader;
  private picture: TiledPicture | null = null;
  private adjustment: Adjustment | null = null;
  private hideImage = false;
  private extent: Area | null = null;
  private bg: [number, number, number] = [...DEFAULT_BG];
  private lost = false;
  private disposed = false;
  private frames = 0;
  private uploaded = 0;
  private readonly drawTimes: number[] = [];
  private last: DrawFigures = NO_FIGURES;
  // Tiles of a picture asked for before it is shown, each until the loader takes it or another picture comes.
  private ahead: { docId: number; tiles: Map<string, { bytes: Promise<Uint8Array>; stop: AbortController }> } | null = null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly gl: WebGL2RenderingContext,
    private programs: TilePrograms,
    private readonly hooks: RendererHooks,
    timers?: Timers,
  ) {
    this.cache = new TileTextureCache((texture) => {
      if (!this.lost && !this.disposed) gl.deleteTexture(texture);
    });
    this.loader = new TileLoader(
      {
        fetch: (tile, signal) => this.takeAhead(tile.key, signal) ?? hooks.fetchTile(this.picture!.docId, tile.level, tile.col, tile.row, signal),
        upload: (tile, bytes) => this.upload(tile, bytes),
        onError: (message) => hooks.onError(message),
      },
      timers,
    );
    canvas.addEventListener('webglcontextlost', this.contextLost);
    canvas.addEventListener('webglcontextrestored', this.contextRestored);
  }

  setDocument(picture: TiledPicture | null): void {
    this.loader.cancelAll();
    this.cache.clear();
    if (this.ahead?.docId !== picture?.docId) this.dropAhead();
    this.picture = picture;
    this.hooks.onInvalidate();
  }

  // Asks for the tiles a picture about to be shown will need in this view, before it is shown: the
  // loader takes them up once it is.
  prefetch(picture: TiledPicture, view: View, viewport: Viewport, dpr: number): void {
    this.dropAhead();
    if (this.hideImage || this.lost || this.disposed) return;
    const tiles = new Map<string, { bytes: Promise<Uint8Array>; stop: AbortController }>();
    for (const tile of visibleTiles(picture, levelFor(picture, view.scale, dpr), view, viewport)) {
      const stop = new AbortController();
      const bytes = this.hooks.fetchTile(picture.docId, tile.level, tile.col, tile.row, stop.signal);
      // One never taken up fails unheard; the loader hears of the others' failures.
      bytes.catch(() => undefined);
      tiles.set(tile.key, { bytes, stop });
    }
    this.ahead = { docId: picture.docId, tiles };
  }

  setAdjust(adjustment: Adjustment | null | undefined): void {
    const next = effectiveAdjustment(adjustment);
    if (sameAdjustment(next, this.adjustment)) return;
    this.adjustment = next;
    this.hooks.onInvalidate();
  }

  setHideImage(hide: boolean): void {
    this.hideImage = hide;
  }

  setExtent(extent: Area | null): void {
    this.extent = extent;
  }

  setBackground(bg: [number, number, number]): void {
    this.bg = bg;
  }

  get isLost(): boolean {
    return this.lost;
  }

  draw(view: View, viewport: Viewport, dpr: number): DrawFigures {
    if (this.disposed) return NO_FIGURES;
    if (this.lost) return this.last;
    const started = performance.now();
    const { gl, programs } = this;
    const adjustment = this.adjustment;
    const stage = adjustment ? programs.adjusted : programs.plain;
    const u = stage.u;
    const width = Math.max(1, Math.round(viewport.width * dpr));
    const height = Math.max(1, Math.round(viewport.height * dpr));
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(stage.program);
    gl.bindVertexArray(programs.vao);
    gl.uniform2f(u.canvas, width, height);
    gl.uniform1i(u.tile, 0);
    const picture = this.picture;
    const deviceX = (x: number) => ((x - view.cx) * view.scale + viewport.width / 2) * dpr;
    const deviceY = (y: number) => ((y - view.cy) * view.scale + viewport.height / 2) * dpr;
    const quad = (area: Area) => {
      gl.uniform4f(u.rect, deviceX(area.x), deviceY(area.y), deviceX(area.x + area.width), deviceY(area.y + area.height));
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    };
    if (picture && this.extent) {
      gl.uniform1i(u.paper, 1);
      for (const band of paperBands(this.extent, picture)) quad(band);
    }
    gl.uniform1i(u.paper, 0);
    if (!picture || this.hideImage) return this.finish(started, { ...NO_FIGURES });

    this.cache.beginFrame();
    const level = levelFor(picture, view.scale, dpr);
    if (adjustment) {
      const gains = adjustUniforms(adjustment);
      gl.uniform4f(u.adj, ...gains.adj);
      gl.uniform1f(u.sat, gains.sat);
    }
    gl.activeTexture(gl.TEXTURE0);
    // Once the drawn level is complete the coarser ones lie wholly beneath it: their tiles are still
    // used, so that they stay cached, but not drawn, which spares a software rasteriser two layers.
    const finest = visibleTiles(picture, level, view, viewport);
    const complete = finest.every((tile) => this.cache.has(tile.key));
    let drawn = 0;
    for (let l = picture.levels.length - 1; l >= level; l--) {
      const hidden = complete && l > level;
      const magnify = view.scale * dpr * (picture.width / picture.levels[l].width);
      if (!hidden) gl.bindSampler(0, magnify > 2 ? programs.nearest : programs.linear);
      for (const tile of l === level ? finest : visibleTiles(picture, l, view, viewport)) {
        const texture = this.cache.use(tile.key);
        if (!texture || hidden) continue;
        const texels = tileDimensions(picture, l, tile.col, tile.row);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.uniform2f(u.texels, texels.width, texels.height);
        quad(tile);
        drawn++;
      }
    }
    this.want(picture, level, view, viewport);
    return this.finish(started, { ...NO_FIGURES, level, drawn, complete });
  }

  // Null when there is nothing to wait for: no picture, or none shown.
  coverage(view: View, viewport: Viewport, dpr: number): Coverage | null {
    const picture = this.picture;
    if (!picture || this.hideImage || this.lost || this.disposed) return null;
    const missing = visibleTiles(picture, levelFor(picture, view.scale, dpr), view, viewport).filter((tile) => !this.cache.has(tile.key));
    return missing.length === 0 ? 'whole' : missing.some((tile) => this.loader.isComing(tile.key)) ? 'coming' : 'short';
  }

  // Asks for the tiles a view needs without drawing it, so that a new picture's tiles are on their way
  // before its first frame.
  request(view: View, viewport: Viewport, dpr: number): void {
    const picture = this.picture;
    if (!picture || this.hideImage || this.lost || this.disposed) return;
    this.want(picture, levelFor(picture, view.scale, dpr), view, viewport);
  }

  stats(): RenderStats {
    return {
      rendererString: this.rendererString(),
      frames: this.frames,
      drawP95Ms: percentile95(this.drawTimes),
      tilesLoaded: this.uploaded,
      tilesFailed: this.loader.failedCount,
      idle: this.loader.inflightCount === 0 && this.loader.pendingCount === 0,
    };
  }

  // What the user sees at a CSS point: adjustment preview and checkerboard included; null outside the picture.
  samplePixel(view: View, viewport: Viewport, dpr: number, x: number, y: number): Rgba | null {
    const picture = this.picture;
    if (!picture || this.lost || this.disposed) return null;
    const px = Math.floor((x - viewport.width / 2) / view.scale + view.cx);
    const py = Math.floor((y - viewport.height / 2) / view.scale + view.cy);
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return null;
    this.draw(view, viewport, dpr);
    const [r, g, b] = this.readPixel(Math.floor(x * dpr), Math.floor(y * dpr));
    return { r, g, b, a: 255 };
  }

  // Counts the samples of an n x n grid over `rect` (CSS pixels) that differ from the background.
  drawAndSample(view: View, viewport: Viewport, dpr: number, rect: Area, n: number): { samples: number; nonBackground: number } {
    if (this.disposed || this.lost) return { samples: 0, nonBackground: 0 };
    this.draw(view, viewport, dpr);
    const bg = this.bg.map((c) => Math.round(c * 255));
    let nonBackground = 0;
    for (let j = 0; j < n; j++) {
      for (let i = 0; i < n; i++) {
        const [r, g, b, a] = this.readPixel(
          Math.floor((rect.x + ((i + 0.5) * rect.width) / n) * dpr), Math.floor((rect.y + ((j + 0.5) * rect.height) / n) * dpr));
        const differs = [r, g, b].some((c, k) => Math.abs(c - bg[k]) > BACKGROUND_TOLERANCE);
        if (a > TRANSPARENT_ALPHA && differs) nonBackground++;
      }
    }
    return { samples: n * n, nonBackground };
  }

  dispose(): void {
    if (this.disposed) return;
    this.dropAhead();
    this.loader.cancelAll();
    this.cache.clear();
    this.canvas.removeEventListener('webglcontextlost', this.contextLost);
    this.canvas.removeEventListener('webglcontextrestored', this.contextRestored);
    if (!this.lost) freeTilePrograms(this.gl, this.programs);
    this.disposed = true;
  }

  private finish(started: number, figures: DrawFigures): DrawFigures {
    const cpuMs = performance.now() - started;
    this.frames++;
    this.drawTimes.push(cpuMs);
    if (this.drawTimes.length > DRAW_TIMES_KEPT) this.drawTimes.shift();
    this.last = {
      ...figures, cpuMs, loaded: this.uploaded, inflight: this.loader.inflightCount, pending: this.loader.pendingCount,
      gpuBytes: this.cache.bytes,
    };
    return this.last;
  }

  private takeAhead(key: string, signal: AbortSignal): Promise<Uint8Array> | null {
    const early = this.ahead?.tiles.get(key);
    if (!early) return null;
    this.ahead!.tiles.delete(key);
    signal.addEventListener('abort', () => early.stop.abort());
    return early.bytes;
  }

  private dropAhead(): void {
    for (const { stop } of this.ahead?.tiles.values() ?? []) stop.abort();
    this.ahead = null;
  }

  private want(picture: TiledPicture, level: number, view: View, viewport: Viewport): void {
    this.loader.setWanted(wantedTiles(picture, level, view, viewport), (key) => this.cache.has(key));
  }

  private readPixel(x: number, y: number): Uint8Array {
    const out = new Uint8Array(4);
    this.gl.readPixels(x, this.canvas.height - 1 - y, 1, 1, this.gl.RGBA, this.gl.UNSIGNED_BYTE, out);
    return out;
  }

  private upload(tile: WantedTile, bytes: Uint8Array): boolean {
    const picture = this.picture;
    if (!picture || this.lost || this.disposed) return true;
    const { width, height } = tileDimensions(picture, tile.level, tile.col, tile.row);
    const expected = width * height * 4;
    if (bytes.length !== expected) {
      this.hooks.onError(`Tile ${tile.level}/${tile.col}/${tile.row}: expected ${expected} bytes, got ${bytes.length}`);
      return false;
    }
    // Every texture of a picture has the size of its largest tile, and edge tiles fill part of theirs: a
    // software rasteriser compiles a new shader variant, a stall of tens of milliseconds, for each kind
    // of texture size it meets (a power of two or not), and one size per picture spares the loading
    // picture most of those stalls. The cache is charged what the texture holds, not what the tile fills.
    const gl = this.gl;
    const texture = gl.createTexture()!;
    const texWidth = Math.min(picture.tileSize, picture.width), texHeight = Math.min(picture.tileSize, picture.height);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, texWidth, texHeight);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    this.cache.set(tile.key, texture, texWidth * texHeight * 4);
    this.uploaded++;
    this.hooks.onTileUploaded();
    return true;
  }

  private rendererString(): string {
    if (this.lost || this.disposed) return 'unknown';
    const debug = this.gl.getExtension('WEBGL_debug_renderer_info');
    const name = debug ? this.gl.getParameter(debug.UNMASKED_RENDERER_WEBGL) : this.gl.getParameter(this.gl.RENDERER);
    return typeof name === 'string' && name ? name : 'unknown';
  }

  private readonly contextLost = (event: Event) => {
    event.preventDefault();
    this.lost = true;
    this.loader.cancelAll();
  };

  // The textures died with the context: forget them while it still counts as lost, then rebuild.
  private readonly contextRestored = () => {
    this.cache.clear();
    const built = buildTilePrograms(this.gl);
    if (!built.ok) {
      this.hooks.onError(`WebGL2 unavailable: ${built.reason}`);
      return;
    }
    primeTilePrograms(this.gl, built.programs);
    this.programs = built.programs;
    this.lost = false;
    this.hooks.onInvalidate();
  };
}
