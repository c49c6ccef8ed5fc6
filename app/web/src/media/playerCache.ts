// The animation players of a window: one per path, the earliest added dropped once a fourth arrives,
// since each holds every frame of its animation twice.

import { AnimationPlayer, type PlayerCalls, type PlayerHost } from './animationPlayer';

export const MAX_PLAYERS = 3;

export class PlayerCache {
  private players = new Map<string, AnimationPlayer>();
  private aliases = new Map<string, string>(); // another name → the path its player was made for

  constructor(private readonly calls: PlayerCalls, private readonly host: PlayerHost) {}

  get(path: string): AnimationPlayer | undefined {
    return this.players.get(path) ?? this.players.get(this.aliases.get(path) ?? '');
  }

  // Creates the player for `path` (which starts loading) unless one exists.
  prepare(path: string): AnimationPlayer {
    const existing = this.players.get(path);
    if (existing) return existing;
    const player = new AnimationPlayer(path, this.calls, this.host);
    this.players.set(path, player);
    for (const [oldest, old] of this.players) {
      if (this.players.size <= MAX_PLAYERS) break;
      old.drop();
      this.players.delete(oldest);
    }
    return player;
  }

  // The same player under a second name, as when the core answers the canonical path of a file; the
  // name does not count as a player of its own.
  alias(name: string, path: string): void {
    if (name !== path) this.aliases.set(name, path);
  }
}
