// The GPU objects the tile renderer draws with: the program in its plain and adjusting variants, the
// unit quad and the two samplers. Built together, primed together, freed together.

import { fragmentShader, VERTEX_SHADER } from './shaders';

type Uniform = 'rect' | 'canvas' | 'paper' | 'adj' | 'sat' | 'tile' | 'texels';

export interface TileStage {
  program: WebGLProgram;
  u: Record<Uniform, WebGLUniformLocation | null>;
}

export interface TilePrograms {
  plain: TileStage;
  adjusted: TileStage;
  shaders: WebGLShader[];
  vao: WebGLVertexArrayObject;
  buffer: WebGLBuffer;
  linear: WebGLSampler;
  nearest: WebGLSampler;
}

export type BuiltPrograms = { ok: true; programs: TilePrograms } | { ok: false; reason: string };

function compile(gl: WebGL2RenderingContext, kind: number, source: string): WebGLShader | string {
  const shader = gl.createShader(kind)!;
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (gl.getShaderParameter(shader, gl.COMPILE_STATUS)) return shader;
  const log = gl.getShaderInfoLog(shader) || 'shader error';
  gl.deleteShader(shader);
  return log;
}

function link(gl: WebGL2RenderingContext, vertex: WebGLShader, fragment: WebGLShader): TileStage | string {
  const program = gl.createProgram()!;
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.bindAttribLocation(program, 0, 'aQuad');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    const reason = gl.getProgramInfoLog(program) || 'link error';
    gl.deleteProgram(program);
    return reason;
  }
  const at = (name: string) => gl.getUniformLocation(program, name);
  return {
    program,
    u: { rect: at('uRect'), canvas: at('uCanvas'), paper: at('uPaper'), adj: at('uAdj'), sat: at('uSat'), tile: at('uTile'), texels: at('uTexels') },
  };
}

export function buildTilePrograms(gl: WebGL2RenderingContext): BuiltPrograms {
  const shaders: WebGLShader[] = [];
  const stages: TileStage[] = [];
  const fail = (reason: string): BuiltPrograms => {
    for (const stage of stages) gl.deleteProgram(stage.program);
    for (const shader of shaders) gl.deleteShader(shader);
    return { ok: false, reason };
  };
  for (const [kind, source] of [
    [gl.VERTEX_SHADER, VERTEX_SHADER], [gl.FRAGMENT_SHADER, fragmentShader(false)], [gl.FRAGMENT_SHADER, fragmentShader(true)],
  ] as const) {
    const shader = compile(gl, kind, source);
    if (typeof shader === 'string') return fail(shader);
    shaders.push(shader);
  }
  for (const fragment of shaders.slice(1)) {
    const stage = link(gl, shaders[0], fragment);
    if (typeof stage === 'string') return fail(stage);
    stages.push(stage);
  }
  const vao = gl.createVertexArray()!;
  gl.bindVertexArray(vao);
  const buffer = gl.createBuffer()!;
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  const sampler = (filter: number) => {
    const s = gl.createSampler()!;
    gl.samplerParameteri(s, gl.TEXTURE_MIN_FILTER, filter);
    gl.samplerParameteri(s, gl.TEXTURE_MAG_FILTER, filter);
    gl.samplerParameteri(s, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.samplerParameteri(s, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return s;
  };
  return {
    ok: true,
    programs: {
      plain: stages[0], adjusted: stages[1], shaders, vao, buffer, linear: sampler(gl.LINEAR), nearest: sampler(gl.NEAREST),
    },
  };
}

// Drivers compile a program's machine code at its first draw, and a software rasteriser takes a good
// part of a second for it: one pixel drawn with each variant, sampler and the paper now, while the
// viewer waits for a picture, keeps that out of the picture's first frame.
// The 1x1 texture is, like the 512-texel tiles of every picture larger than one tile, a power of two on
// each side.
export function primeTilePrograms(gl: WebGL2RenderingContext, p: TilePrograms): void {
  const texture = gl.createTexture();
  gl.bindVertexArray(p.vao);
  gl.viewport(0, 0, 1, 1);
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  for (const stage of [p.plain, p.adjusted]) {
    gl.useProgram(stage.program);
    gl.uniform2f(stage.u.canvas, 1, 1);
    gl.uniform4f(stage.u.rect, 0, 0, 1, 1);
    gl.uniform1i(stage.u.tile, 0);
    gl.uniform2f(stage.u.texels, 1, 1);
    for (const [paper, sampler] of [[1, p.linear], [0, p.linear], [0, p.nearest]] as const) {
      gl.uniform1i(stage.u.paper, paper);
      gl.bindSampler(0, sampler);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
  }
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  gl.deleteTexture(texture);
}

export function freeTilePrograms(gl: WebGL2RenderingContext, p: TilePrograms): void {
  gl.deleteSampler(p.linear);
  gl.deleteSampler(p.nearest);
  gl.deleteBuffer(p.buffer);
  gl.deleteVertexArray(p.vao);
  for (const stage of [p.plain, p.adjusted]) gl.deleteProgram(stage.program);
  for (const shader of p.shaders) gl.deleteShader(shader);
}
