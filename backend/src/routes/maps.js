'use strict';
// The offline-map file host for tests: a manifest and small generated PMTiles version 3 files,
// served with HTTP ranges so that downloads can resume.
const crypto = require('node:crypto');
const path = require('node:path');
const express = require('express');
const { notFound } = require('../http');
const { privateFolder, writePrivateFile } = require('../private_files');

const REGIONS = [
  { id: 'test-valley', name: 'Тестовая долина', bytes: 4096, bounds: [6.0, 45.0, 8.0, 46.5], maxZoom: 12 },
  { id: 'test-coast', name: 'Тестовое побережье', bytes: 256 * 1024, bounds: [30.0, 59.5, 31.0, 60.2], maxZoom: 14 },
];
const BUILT = '2026-12-01T00:00:00.000Z';

// A version 3 header (bounds, centre, zooms at their fixed offsets) followed by filler bytes.
function regionFile({ id, bytes, bounds, maxZoom }) {
  const data = Buffer.alloc(bytes);
  data.write('PMTiles', 0, 'ascii');
  data[7] = 3;
  data[101] = maxZoom;
  const e7 = (deg) => Math.round(deg * 1e7);
  const [minLon, minLat, maxLon, maxLat] = bounds;
  data.writeInt32LE(e7(minLon), 102);
  data.writeInt32LE(e7(minLat), 106);
  data.writeInt32LE(e7(maxLon), 110);
  data.writeInt32LE(e7(maxLat), 114);
  data[118] = Math.min(maxZoom, 10);
  data.writeInt32LE(e7((minLon + maxLon) / 2), 119);
  data.writeInt32LE(e7((minLat + maxLat) / 2), 123);
  const filler = crypto.createHash('sha256').update(id).digest();
  for (let i = 127; i < bytes; i += 1) data[i] = filler[i % filler.length] ^ (i & 0xff);
  return data;
}

function mapsRoutes(ctx) {
  const dir = path.join(ctx.config.dataDir, 'maps');
  privateFolder(dir);
  const files = new Map();
  for (const region of REGIONS) {
    const data = regionFile(region);
    const file = path.join(dir, `${region.id}.pmtiles`);
    writePrivateFile(file, data);
    files.set(`${region.id}.pmtiles`, { file, sha256: crypto.createHash('sha256').update(data).digest('hex') });
  }
  const router = express.Router();
  router.get('/manifest.json', (_req, res) => {
    res.json({
      schema: 1,
      regions: REGIONS.map((r) => ({
        id: r.id,
        name: r.name,
        bytes: r.bytes,
        sha256: files.get(`${r.id}.pmtiles`).sha256,
        url: `${ctx.config.publicUrl}/maps/regions/${r.id}.pmtiles`,
        built: BUILT,
      })),
    });
  });
  router.get('/regions/:file', (req, res) => {
    const entry = files.get(req.params.file);
    if (!entry) throw notFound('region');
    res.sendFile(entry.file, { headers: { 'Content-Type': 'application/octet-stream' } });
  });
  return router;
}

module.exports = { mapsRoutes };
