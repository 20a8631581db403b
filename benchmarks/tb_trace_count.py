#!/usr/bin/env python3
"""Inclusive instruction counts of chosen functions from a qemu-user log of
-d in_asm,exec,nochain (read from standard input or a file, e.g. a FIFO).

in_asm gives each translation block's guest instructions once; with nochain
every execution of a block writes one "Trace" line, so the executed
instructions are the sum of the block sizes over those lines. A shadow call
depth (calls push, returns pop, as the block's last instruction says) makes
the counts inclusive: a function's count runs from the block at its entry
until the return that leaves it, callees and library code included.

  tb_trace_count.py [--singlestep] NM BINARY LOG NAME=PREFIX[,PREFIX...]...

With --singlestep (qemu -singlestep: one instruction a block) each block
counts one and only its first line is read. qemu's x86 disassembler loses
its way in some VEX-coded instructions and then miscounts a block's lines,
so amd64 needs --singlestep; the arm64 one decodes fixed 4-byte words.

NM is the binutils nm for BINARY; each PREFIX is the start of a demangled
name (nm -C). Prints "NAME instructions entries" lines; entries counts the
outermost calls (a nested call of the same set adds nothing twice)."""
import re, subprocess, sys


def entry_points(nm, binary, wanted):
    out = subprocess.run([nm, '-C', binary], check=True, capture_output=True, text=True).stdout
    found = {name: [] for name, _ in wanted}
    symbol_line = re.compile(r'^([0-9a-f]+) (\w) (.*)$')
    start = None
    for line in out.splitlines():
        m = symbol_line.match(line)
        if not m or m.group(2) not in 'tTwW':
            continue
        address, symbol = int(m.group(1), 16), m.group(3)
        if symbol == '_start':
            start = address
        for name, prefixes in wanted:
            if any(symbol.startswith(p) for p in prefixes):
                found[name].append(address)
    for name, addresses in found.items():
        if not addresses:
            sys.exit(f'tb_trace_count: no function for {name} in {binary}')
    return start, found


def main():
    args = sys.argv[1:]
    singlestep = bool(args) and args[0] == '--singlestep'
    if singlestep:
        args = args[1:]
    if len(args) < 4:
        sys.exit(__doc__)
    nm, binary, log = args[:3]
    wanted = []
    for arg in args[3:]:
        name, _, prefixes = arg.partition('=')
        wanted.append((name, prefixes.split(',')))
    start, found = entry_points(nm, binary, wanted)

    blocks = {}            # pc text -> (instructions, +1 call / -1 return / 0)
    entries = {}           # link-time address -> names entered there
    for name, addresses in found.items():
        for a in addresses:
            entries.setdefault(a, []).append(name)
    names = [name for name, _ in wanted]
    counts = dict.fromkeys(names, 0)
    calls = dict.fromkeys(names, 0)
    entry_of = {}          # pc text (as the log writes it) -> names; filled once the load address is known
    base = None
    active = {}            # name -> call depth at its entry
    depth = 0
    hex_word = re.compile(r'^([0-9a-f]{2}|[0-9a-f]{8})$')

    pending_pc = None
    pending_insns = 0
    pending_last = ''
    pending_first_symbol = None
    src = sys.stdin if log == '-' else open(log, 'r', errors='replace')
    for line in src:
        if line.startswith('Trace'):
            pc = line.split('/', 2)[1]
            info = blocks.get(pc)
            if info is None:
                continue   # never translated under in_asm: nothing to count
            n, kind = info
            names_here = entry_of.get(pc)
            if names_here:
                for name in names_here:
                    if name not in active:
                        active[name] = depth
                        calls[name] += 1
            if active:
                for name in active:
                    counts[name] += n
            if kind > 0:
                depth += 1
            elif kind < 0:
                depth -= 1
                if active:
                    for name in [k for k, d in active.items() if d > depth]:
                        del active[name]
        elif line.startswith('IN:'):
            pending_pc, pending_insns, pending_last = None, 0, ''
            pending_first_symbol = line[3:].strip()
        elif line.startswith('0x') and ':' in line:
            address, _, rest = line.partition(':')
            if pending_pc is None:
                pending_pc = int(address, 16)
                if base is None and pending_first_symbol == '_start' and start is not None:
                    base = pending_pc - start
                    entry_of = {f'{base + a:016x}': v for a, v in entries.items()}
            tokens = rest.split()
            k = 0
            while k < len(tokens) and hex_word.match(tokens[k]):
                k += 1
            if k == len(tokens):
                continue   # the rest of a long x86 instruction's bytes, on a line of its own
            if singlestep and pending_insns:
                continue
            pending_last = tokens[k]
            pending_insns += 1
        elif line.strip() == '' and pending_pc is not None:
            m = pending_last
            kind = 1 if m in ('bl', 'blr', 'call', 'callq') else -1 if m in ('ret', 'retq') else 0
            blocks[f'{pending_pc:016x}'] = (pending_insns, kind)
            pending_pc = None

    if base is None:
        sys.exit('tb_trace_count: no translation of _start in the log (was in_asm on?)')
    for name in names:
        print(name, counts[name], calls[name])


if __name__ == '__main__':
    main()
