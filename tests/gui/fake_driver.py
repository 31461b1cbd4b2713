"""A stand-in for the driver program in the harness's own tests: answers "echo TEXT"
with TEXT, "wait-window TITLE MS" after looking for MS milliseconds (it finds every
window), and "hold" only just before its answer to the next request, as a driver does
whose answer comes too late."""
import sys
import time

held = []
for line in sys.stdin:
    fields = line.rstrip('\n').split('\t')
    if fields[0] == 'quit':
        break
    if fields[0] == 'hold':
        held.append('ok\theld')
        continue
    for answer in held:
        sys.stdout.write(answer + '\n')
    held.clear()
    if fields[0] == 'wait-window':
        time.sleep(int(fields[2]) / 1000)
        sys.stdout.write('ok\tfound\n')
    else:
        sys.stdout.write('ok\t' + '\t'.join(fields[1:]) + '\n')
    sys.stdout.flush()
