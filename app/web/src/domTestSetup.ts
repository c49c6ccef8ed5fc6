import { configure } from '@testing-library/react';

// The DOM tests wait for what a page does after a few awaits; on a loaded two-core machine that can
// take longer than the library's default second, and a wait that gives up early fails a sound page.
configure({ asyncUtilTimeout: 10_000 });
