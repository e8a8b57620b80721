// A live page (Линия, Журнал) takes its fresh part from the server when the archive has a new
// entry: the server's event stream says when, the page itself is fetched again and only its
// live part replaced, so a filter being typed is kept.
'use strict';
(function () {
  const live = document.body.dataset.live;
  const state = document.getElementById('live-state');
  if (!live || !window.EventSource || !state) return;
  let busy = false;
  let again = false;
  function show(text, on) {
    state.textContent = text;
    state.className = 'live-state ' + (on ? 'on' : 'off');
  }
  async function refresh() {
    if (busy) { again = true; return; }
    busy = true;
    try {
      const answer = await fetch(window.location.href, { cache: 'no-store', credentials: 'same-origin' });
      const page = new DOMParser().parseFromString(await answer.text(), 'text/html');
      const fresh = page.getElementById('live-part');
      const shown = document.getElementById('live-part');
      if (answer.ok && fresh && shown) {
        shown.replaceWith(document.importNode(fresh, true));
        show('обновлено ' + new Date().toLocaleTimeString('ru-RU'), true);
      } else if (!answer.ok) {
        show('архив не отвечает', false);
      }
    } catch (e) {
      show('нет связи с сервером', false);
    }
    busy = false;
    if (again) { again = false; refresh(); }
  }
  const source = new EventSource('/events');
  source.addEventListener('hello', function () { show('обновляется само', true); });
  source.addEventListener('entry', refresh);
  source.addEventListener('stalled', function () { show('архив не отвечает', false); });
  source.addEventListener('error', function () { show('нет связи с сервером', false); });
})();
