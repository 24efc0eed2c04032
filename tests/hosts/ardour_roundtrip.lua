-- Run by ardour7-lua twice, as two processes: "create" makes a session on the "None (Dummy)"
-- backend with a stereo track carrying Gyrelle Aurolen (AUROLEN_FORMAT, VST3 or LV2), turns
-- four controls through the host, meters the track and saves; "reopen" loads that session,
-- meters the track and saves it again.
-- Environment: AUROLEN_MODE, AUROLEN_SESSION_DIR, AUROLEN_LUA_DIR (this folder), AUROLEN_FORMAT.
-- Prints SET, PARAMETER, METER, ERROR and DONE lines.
local common = dofile(os.getenv("AUROLEN_LUA_DIR") .. "/ardour_common.lua")
local emit = common.emit
local mode = os.getenv("AUROLEN_MODE")
local dir = os.getenv("AUROLEN_SESSION_DIR")
local format = os.getenv("AUROLEN_FORMAT") or "VST3"

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then emit("ERROR", "the dummy backend is missing") quit() end
backend:set_device_name("Uniform White Noise")

local track, proc
if mode == "create" then
  if not create_session(dir, "roundtrip", 48000) then emit("ERROR", "no session") quit() end
  track = Session:new_audio_track(2, 2, nil, 1, "Roundtrip", ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true):front()
  proc = common.new_plugin(format)
  if proc:isnil() then emit("ERROR", "the " .. format .. " was not found") close_session() quit() end
  if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then
    emit("ERROR", "the " .. format .. " was not added") close_session() quit()
  end
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
else
  if not load_session(dir, "roundtrip") then emit("ERROR", "the session did not open") quit() end
  track = Session:route_by_name("Roundtrip"):to_track()
  proc = track:nth_plugin(0)
  if proc:isnil() then emit("ERROR", "the reopened track has no plug-in") close_session() quit() end
end

local controls = common.controls(proc)
if mode == "create" then
  -- Away from the defaults through the host's own controls (normalised): the source held still.
  for _, setting in ipairs({ { "Direction", 0.25 }, { "Orbit", 0 }, { "Room", 0.5 }, { "Input", 0.25 } }) do
    common.set_normalised(controls[setting[1]], setting[2])
    emit("SET", setting[1], setting[2])
  end
end

for _, label in ipairs(common.names) do
  if controls[label] then emit("PARAMETER", label, common.normalised(controls[label])) end
end

-- The track's peak meter averaged over a second.
sleep(2)
local sum = { 0, 0 }
local reads = 20
for r = 1, reads do
  for ch = 0, 1 do
    sum[ch + 1] = sum[ch + 1] + track:peak_meter():meter_level(ch, ARDOUR.MeterType.MeterPeak)
  end
  sleep(0.05)
end
emit("METER", sum[1] / reads, sum[2] / reads)

Session:save_state("", false, false, false, false, false)
close_session()
emit("DONE")
