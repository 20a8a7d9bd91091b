'use strict';
// Request validation and the JSON error form shared by every route.
const { isUtf8 } = require('node:buffer');
const express = require('express');
const { decodeBase64 } = require('./crypto');

const ID_FORM = /^[0-9a-f]{32}$/;
// C0 and C1 controls. Text of several lines (a feedback letter, a crash log) keeps tab and line ends.
const CONTROLS = /[\u0000-\u001f\u007f-\u009f]/;
const CONTROLS_BUT_LINES = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f]/;
const LINE_SEPARATORS = /[\u2028\u2029]/;

class HttpError extends Error {
  constructor(status, code, message, extra = {}) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }
}

const bad = (message) => new HttpError(400, 'bad_request', message);
const notFound = (what) => new HttpError(404, 'not_found', `${what} not found`);
const forbidden = (message, code = 'forbidden') => new HttpError(403, code, message);
const conflict = (code, message, extra) => new HttpError(409, code, message, extra);

function requireObject(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw bad('a JSON object body is required');
  }
  return value;
}

function body(req) {
  return requireObject(req.body);
}

// JSON text is UTF-8 (RFC 8259). Decoding would turn a broken byte sequence into U+FFFD, so the
// raw bytes are checked before they are parsed.
function requireUtf8(bytes, charset = 'utf-8') {
  if (charset.toLowerCase() !== 'utf-8' || !isUtf8(bytes)) throw bad('the body is not UTF-8 text');
}

function jsonBody(options = {}) {
  return express.json({ ...options, verify: (_req, _res, bytes, charset) => requireUtf8(bytes, charset) });
}

// Every text the server keeps is well-formed Unicode without control characters: a lone
// surrogate or a NUL would be stored damaged and read back changed.
function checkCharacters(key, value, lines) {
  if (!value.isWellFormed()) throw bad(`"${key}" holds a lone surrogate`);
  if ((lines ? CONTROLS_BUT_LINES : CONTROLS).test(value)) throw bad(`"${key}" holds a control character`);
}

function text(obj, key, { min = 1, max = 1024, optional = false, trim = false, lines = false } = {}) {
  let value = obj[key];
  if (value === undefined && optional) return undefined;
  if (typeof value !== 'string') throw bad(`"${key}" must be a string`);
  checkCharacters(key, value, lines);
  if (trim) value = value.trim();
  if (value.length < min || value.length > max) throw bad(`"${key}" has a bad length`);
  return value;
}

// A name shown to people (a display name, a device name, a group name): one line of text.
function humanName(obj, key, { max = 64, optional = false } = {}) {
  const value = text(obj, key, { max, optional, trim: true });
  if (value !== undefined && LINE_SEPARATORS.test(value)) throw bad(`"${key}" holds a line separator`);
  return value;
}

function integer(obj, key, { min = 0, max = Number.MAX_SAFE_INTEGER, optional = false } = {}) {
  const value = obj[key];
  if (value === undefined && optional) return undefined;
  if (!Number.isSafeInteger(value) || value < min || value > max) {
    throw bad(`"${key}" must be an integer from ${min} to ${max}`);
  }
  return value;
}

function flag(obj, key, { optional = false } = {}) {
  const value = obj[key];
  if (value === undefined && optional) return undefined;
  if (typeof value !== 'boolean') throw bad(`"${key}" must be a boolean`);
  return value;
}

// Base64 bytes: returns the canonical base64 text (what is stored and relayed) after checking size.
function bytes(obj, key, { length, max = 1 << 20, optional = false } = {}) {
  const value = obj[key];
  if (value === undefined && optional) return undefined;
  const decoded = decodeBase64(value);
  if (decoded === null || decoded.length === 0) throw bad(`"${key}" must be standard base64`);
  if (length !== undefined && decoded.length !== length) throw bad(`"${key}" must hold ${length} bytes`);
  if (decoded.length > max) throw new HttpError(413, 'too_large', `"${key}" is too large`);
  return value;
}

function textList(obj, key, { optional = false, max = 1000, itemMax = 256 } = {}) {
  const value = obj[key];
  if (value === undefined && optional) return undefined;
  if (!Array.isArray(value) || value.length > max || !value.every((v) => typeof v === 'string' && v.length > 0 && v.length <= itemMax)) {
    throw bad(`"${key}" must be a list of strings`);
  }
  for (const item of value) checkCharacters(key, item, false);
  return value;
}

// Path ids must have the form the server issues; anything else is an unknown resource.
function pathId(value, what) {
  if (typeof value !== 'string' || !ID_FORM.test(value)) throw notFound(what);
  return value;
}

function isId(value) {
  return typeof value === 'string' && ID_FORM.test(value);
}

function nowIso() {
  return new Date().toISOString();
}

function errorBody(status, code, message, extra) {
  return { message, error: code, ...extra };
}

// The reply to a failure: {"message", "error"}; input faults never become a 500.
function failureReply(err, where) {
  if (err instanceof HttpError) {
    const { retryAfter, ...extra } = err.extra;
    const headers = err.status === 429 && retryAfter ? { 'Retry-After': String(retryAfter) } : {};
    return { status: err.status, headers, body: errorBody(err.status, err.code, err.message, extra) };
  }
  if (err && err.type === 'entity.parse.failed') return { status: 400, headers: {}, body: errorBody(400, 'bad_request', 'malformed JSON') };
  if (err && err.type === 'entity.too.large') {
    return { status: 413, headers: {}, body: errorBody(413, 'too_large', 'request body too large') };
  }
  if (err && Number.isInteger(err.status) && err.status >= 400 && err.status < 500) {
    return { status: err.status, headers: {}, body: errorBody(err.status, 'bad_request', 'bad request') };
  }
  process.stderr.write(`internal error on ${where}: ${err && err.stack}\n`);
  return { status: 500, headers: {}, body: errorBody(500, 'internal', 'internal server error') };
}

// Last handler of Express.
function errorHandler(err, req, res, _next) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  const { status, headers, body: reply } = failureReply(err, `${req.method} ${req.path}`);
  res.set(headers).status(status).json(reply);
}

function unknownRoute(req, res) {
  res.status(404).json(errorBody(404, 'route_unknown', `Cannot ${req.method} ${req.originalUrl.split('?')[0]}`));
}

module.exports = {
  HttpError,
  bad,
  notFound,
  forbidden,
  conflict,
  body,
  requireUtf8,
  jsonBody,
  text,
  humanName,
  integer,
  flag,
  bytes,
  textList,
  pathId,
  isId,
  nowIso,
  failureReply,
  errorHandler,
  unknownRoute,
};
