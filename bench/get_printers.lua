-- wrk script for POST /ovapi/GetPrinters with an empty body. Every answer
-- is checked: status 200 and exactly the bytes of the file named by
-- BENCH_EXPECTED_BODY. At the end it prints the counts scripts/bench needs
-- to judge the run. (wrk's own latency statistics are not used: they count
-- the time a connection waits to be made again after the server ends it.)
wrk.method = "POST"
wrk.body = ""

local file = assert(io.open(os.getenv("BENCH_EXPECTED_BODY"), "rb"))
local expected = file:read("*a")
file:close()

local threads = {}
wrong = 0

function setup(thread)
  table.insert(threads, thread)
end

function response(status, headers, body)
  if status ~= 200 or body ~= expected then
    wrong = wrong + 1
  end
end

function done(summary, latency, requests)
  local wrong_total = 0
  for _, thread in ipairs(threads) do
    wrong_total = wrong_total + thread:get("wrong")
  end
  local e = summary.errors
  io.write(string.format("answers %d\n", summary.requests))
  io.write(string.format("wrong %d\n", wrong_total))
  io.write(string.format("errors connect %d read %d write %d status %d timeout %d\n",
                         e.connect, e.read, e.write, e.status, e.timeout))
  io.write(string.format("seconds %.3f\n", summary.duration / 1e6))
end
