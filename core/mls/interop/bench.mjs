// ts-mls side of the MLS benchmark: the same operations as the native benchmark, timed inside
// node so process start-up and the pipe do not count. Prints one JSON object per group size.
import {
  acceptAll,
  createApplicationMessage,
  createCommit,
  createGroup,
  defaultCapabilities,
  defaultLifetime,
  emptyPskIndex,
  generateKeyPackage,
  getCiphersuiteFromName,
  getCiphersuiteImpl,
  joinGroup,
  processMessage,
} from "ts-mls"

const impl = await getCiphersuiteImpl(getCiphersuiteFromName("MLS_128_DHKEMX25519_AES128GCM_SHA256_Ed25519"))
const credential = (name) => ({ credentialType: "basic", identity: new TextEncoder().encode(name) })
const keyPackage = (name) => generateKeyPackage(credential(name), defaultCapabilities(), defaultLifetime, [], impl)

async function timed(fn) {
  const start = performance.now()
  const value = await fn()
  return [performance.now() - start, value]
}

// Each figure is the fastest of several runs, which keeps other load on the machine out of it.
async function measure(n, rounds) {
  const creator = await keyPackage("creator")
  const members = []
  for (let i = 0; i < n; i++) members.push(await keyPackage("member" + i))

  let add = Infinity
  let welcome = Infinity
  let alice
  let bob
  for (let r = 0; r < Math.max(2, rounds / 4); r++) {
    const [addMs, added] = await timed(async () => {
      const group = await createGroup(new Uint8Array(16).fill(7), creator.publicPackage, creator.privatePackage, [], impl)
      const proposals = members.map((m) => ({ proposalType: "add", add: { keyPackage: m.publicPackage } }))
      return createCommit({ state: group, cipherSuite: impl }, { extraProposals: proposals, ratchetTreeExtension: true })
    })
    const [welcomeMs, joined] = await timed(() =>
      joinGroup(added.welcome, members[0].publicPackage, members[0].privatePackage, emptyPskIndex, impl),
    )
    add = Math.min(add, addMs)
    welcome = Math.min(welcome, welcomeMs)
    alice = added.newState
    bob = joined
  }

  let update = Infinity
  for (let r = 0; r < rounds; r++) {
    const [ms] = await timed(async () => {
      const commit = await createCommit({ state: alice, cipherSuite: impl }, { wireAsPublicMessage: true })
      alice = commit.newState
      bob = (await processMessage(commit.commit, bob, emptyPskIndex, acceptAll, impl)).newState
    })
    update = Math.min(update, ms)
  }

  const payload = new Uint8Array(1024).fill(1)
  let message = Infinity
  for (let r = 0; r < rounds * 10; r++) {
    const [ms] = await timed(async () => {
      const sent = await createApplicationMessage(alice, payload, impl)
      alice = sent.newState
      const wire = { version: "mls10", wireformat: "mls_private_message", privateMessage: sent.privateMessage }
      bob = (await processMessage(wire, bob, emptyPskIndex, acceptAll, impl)).newState
    })
    message = Math.min(message, ms)
  }
  return { n, add, welcome, update, message }
}

for (const n of process.argv.slice(2).map(Number)) {
  const rounds = n >= 1000 ? 4 : n >= 100 ? 8 : 20
  console.log(JSON.stringify(await measure(n, rounds)))
}
