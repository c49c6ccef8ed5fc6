// The tile program. One quad per tile placed in device pixels; the fragment stage draws the
// transparency checkerboard, the adjustment preview and the compositing over the checkerboard, so
// drawing needs no blending and a preview change costs no new tiles. The adjustment is compiled into
// a variant of its own: a software rasteriser runs an unused branch anyway, and there it took as long
// as the rest of the frame.

export const VERTEX_SHADER = `#version 300 es
in vec2 aQuad;
// The quad's left, top, right and bottom edges in device pixels.
uniform vec4 uRect;
uniform vec2 uCanvas;
out vec2 vTex;
void main() {
  // Each corner is an edge as given, not a sum that rounds, so tiles sharing an edge leave no crack.
  vec2 device = uRect.xy * (1.0 - aQuad) + uRect.zw * aQuad;
  vec2 clip = device / uCanvas * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
  vTex = aQuad;
}
`;

const FRAGMENT_SHADER = `#version 300 es
precision highp float;
in vec2 vTex;
uniform sampler2D uTile;
// The tile's own texels: a tile at a level's edge fills only part of its texture.
uniform vec2 uTexels;
uniform bool uPaper;
out vec4 outColour;

vec3 checker() {
  vec2 cell = floor(gl_FragCoord.xy / 8.0);
  return vec3(mod(cell.x + cell.y, 2.0) < 0.5 ? 0.80 : 0.62);
}

#ifdef ADJUST
uniform vec4 uAdj;
uniform float uSat;

vec3 toLinear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

vec3 toSrgb(vec3 l) {
  return mix(12.92 * l, 1.055 * pow(l, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), l));
}

vec3 adjust(vec3 c) {
  vec3 l = toLinear(c) * uAdj.x;
  l *= vec3(1.0 + uAdj.y, 1.0, 1.0 - uAdj.y);
  c = toSrgb(clamp(l, 0.0, 1.0));
  c = pow(c, vec3(uAdj.z));
  c = clamp((c - 0.5) * uAdj.w + 0.5, 0.0, 1.0);
  float y = dot(c, vec3(0.2126, 0.7152, 0.0722));
  return clamp(y + (c - y) * uSat, 0.0, 1.0);
}
#endif

void main() {
  if (uPaper) {
    outColour = vec4(checker(), 1.0);
    return;
  }
  // Samples stay inside the tile's texels, as they would at the edge of a texture of its own size.
  vec2 inside = clamp(vTex * uTexels, vec2(0.5), uTexels - 0.5) / vec2(textureSize(uTile, 0));
  vec4 texel = texture(uTile, inside);
#ifdef ADJUST
  vec3 colour = adjust(texel.rgb);
#else
  vec3 colour = texel.rgb;
#endif
  outColour = vec4(colour * texel.a + checker() * (1.0 - texel.a), 1.0);
}
`;

export function fragmentShader(adjusted: boolean): string {
  return adjusted ? FRAGMENT_SHADER.replace('\n', '\n#define ADJUST\n') : FRAGMENT_SHADER;
}
