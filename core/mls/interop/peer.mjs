// A ts-mls group member driven over stdin/stdout, one JSON request per line, one JSON reply per
// line. Byte strings travel as hex. Used by the interoperability test and the benchmark.
import readline from "node:readline"
import {
  acceptAll,
  createApplicationMessage,
  createCommit,
  createGroup,
  decodeMlsMessage,
  defaultCapabilities,
  defaultLifetime,
  emptyPskIndex,
  encodeMlsMessage,
  generateKeyPackage,
  getCiphersuiteFromName,
  getCiphersuiteImpl,
  joinGroup,
  processMessage,
} from "ts-mls"

const suiteNames = {
  1: "MLS_128_DHKEMX25519_AES128GCM_SHA256_Ed25519",
  3: "MLS_128_DHKEMX25519_CHACHA20POLY1305_SHA256_Ed25519",
}

const hex = (bytes) => Buffer.from(bytes).toString("hex")
const bytes = (text) => new Uint8Array(Buffer.from(text, "hex"))
const decode = (text) => {
  const decoded = decodeMlsMessage(bytes(text), 0)
  if (!decoded) throw new Error("undecodable MLS message")
  return decoded[0]
}

let impl
let state
let keyPackages = []

async function newKeyPackage() {
  const identity = new TextEncoder().encode("ts-mls peer")
  const kp = await generateKeyPackage({ credentialType: "basic", identity }, defaultCapabilities(), defaultLifetime, [], impl)
  keyPackages.push(kp)
  return kp
}

function leafIndexOf(signatureKey) {
  const index = state.ratchetTree.findIndex(
    (n) => n && n.nodeType === "leaf" && hex(n.leaf.signaturePublicKey) === signatureKey,
  )
  if (index < 0) throw new Error("no leaf with that signature key")
  return index / 2
}

async function commit(proposals) {
  const result = await createCommit(
    { state, cipherSuite: impl },
    { extraProposals: proposals, ratchetTreeExtension: true, wireAsPublicMessage: true },
  )
  state = result.newState
  const reply = { commit: hex(encodeMlsMessage(result.commit)), epoch: Number(state.groupContext.epoch) }
  if (result.welcome) reply.welcome = hex(encodeMlsMessage({ version: "mls10", wireformat: "mls_welcome", welcome: result.welcome }))
  return reply
}

const handlers = {
  async init({ suite }) {
    impl = await getCiphersuiteImpl(getCiphersuiteFromName(suiteNames[suite]))
    state = undefined
    keyPackages = []
    return {}
  },
  async keyPackage() {
    const kp = await newKeyPackage()
    return {
      keyPackage: hex(encodeMlsMessage({ version: "mls10", wireformat: "mls_key_package", keyPackage: kp.publicPackage })),
      signatureKey: hex(kp.publicPackage.leafNode.signaturePublicKey),
    }
  },
  async createGroup({ groupId }) {
    const kp = await newKeyPackage()
    state = await createGroup(bytes(groupId), kp.publicPackage, kp.privatePackage, [], impl)
    return { signatureKey: hex(kp.publicPackage.leafNode.signaturePublicKey) }
  },
  async join({ welcome }) {
    const message = decode(welcome)
    let lastError
    for (const kp of keyPackages) {
      try {
        state = await joinGroup(message.welcome, kp.publicPackage, kp.privatePackage, emptyPskIndex, impl)
        return { groupId: hex(state.groupContext.groupId), epoch: Number(state.groupContext.epoch) }
      } catch (e) {
        lastError = e
      }
    }
    throw lastError ?? new Error("no key package")
  },
  async commitAdd({ keyPackages: packages }) {
    return commit(packages.map((p) => ({ proposalType: "add", add: { keyPackage: decode(p).keyPackage } })))
  },
  async commitRemove({ signatureKeys }) {
    return commit(signatureKeys.map((k) => ({ proposalType: "remove", remove: { removed: leafIndexOf(k) } })))
  },
  async selfUpdate() {
    return commit([])
  },
  async process({ message }) {
    const result = await processMessage(decode(message), state, emptyPskIndex, acceptAll, impl)
    state = result.newState
    if (result.kind === "applicationMessage") return { plaintext: hex(result.message) }
    return { epoch: Number(state.groupContext.epoch) }
  },
  async encrypt({ plaintext }) {
    const result = await createApplicationMessage(state, bytes(plaintext), impl)
    state = result.newState
    return { ciphertext: hex(encodeMlsMessage({ version: "mls10", wireformat: "mls_private_message", privateMessage: result.privateMessage })) }
  },
  async epoch() {
    return { epoch: Number(state.groupContext.epoch) }
  },
}

const lines = readline.createInterface({ input: process.stdin })
for await (const line of lines) {
  const request = JSON.parse(line)
  let reply
  try {
    reply = { ok: true, ...(await handlers[request.op](request)) }
  } catch (e) {
    reply = { ok: false, error: String(e?.message ?? e) }
  }
  process.stdout.write(JSON.stringify(reply) + "\n")
}
