-- wrk: each request a page of parweb, drawn from a list, with a cookie
-- drawn from another when one is given. PARWEB_PATHS and PARWEB_COOKIES
-- name files of one path or cookie a line.
local function lines(name)
  local list = {}
  if name and name ~= "" then
    for line in io.lines(name) do list[#list + 1] = line end
  end
  return list
end
local paths = lines(os.getenv("PARWEB_PATHS"))
local cookies = lines(os.getenv("PARWEB_COOKIES"))
local counter = 0

request = function()
  counter = counter + 1
  local headers = {}
  if #cookies > 0 then headers["Cookie"] = cookies[(counter * 7919) % #cookies + 1] end
  return wrk.format("GET", paths[(counter * 104729) % #paths + 1], headers)
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT requests=%d rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f " ..
                         "errors=%d non2xx=%d\n", summary.requests, summary.requests / (summary.duration / 1e6),
                         latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
                         e.connect + e.read + e.write + e.timeout, e.status))
end
